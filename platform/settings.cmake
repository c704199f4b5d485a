# Settings files: file names and integer text, the profile-file contract with its backend, and
# TIniFile over it.

add_library(varnok_sysutils STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SysUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${VARNOK_OS}/paramstr_${VARNOK_OS}.cpp)
target_include_directories(varnok_sysutils PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR})
varnok_warnings(varnok_sysutils)

# The platform-free rules go in on both systems: Linux serves the contract with them, and the
# Windows tests check them against the real functions.
add_library(varnok_profile STATIC
  ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profile_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${VARNOK_OS}/profile_${VARNOK_OS}.cpp)
target_include_directories(varnok_profile PUBLIC ${PROJECT_SOURCE_DIR})
varnok_warnings(varnok_profile)

add_library(varnok_inifiles STATIC ${CMAKE_CURRENT_LIST_DIR}/IniFiles.cpp)
target_link_libraries(varnok_inifiles PUBLIC varnok_sysutils varnok_profile)
varnok_warnings(varnok_inifiles)
