# Drive I/O: the contract, the system backend and the scripted drive of the end-to-end build.
#
# The backends are object libraries: whichever one an executable links provides SystemDriveIo(),
# so units such as varnok_smart depend on the contract alone and never pick the backend, and the
# link order of static archives cannot matter.

add_library(varnok_drive_io_api INTERFACE)
target_include_directories(varnok_drive_io_api INTERFACE ${PROJECT_SOURCE_DIR})

if(VARNOK_OS STREQUAL "linux")
  # The pure halves of the Linux backend, linked by its tests on their own.
  add_library(varnok_drive_io_linux_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/linux/ata_passthrough.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/physical_drive.cpp)
  target_link_libraries(varnok_drive_io_linux_core PUBLIC varnok_drive_io_api)
  varnok_warnings(varnok_drive_io_linux_core)

  add_library(varnok_drive_io OBJECT
    ${CMAKE_CURRENT_LIST_DIR}/drive_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/linux/drive_io_linux.cpp)
  target_link_libraries(varnok_drive_io PUBLIC varnok_drive_io_api varnok_drive_io_linux_core)
  set(varnok_exe_path_source ${CMAKE_CURRENT_LIST_DIR}/scripted/exe_path_linux.cpp)
else()
  add_library(varnok_drive_io OBJECT
    ${CMAKE_CURRENT_LIST_DIR}/drive_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/win32/drive_io_win32.cpp)
  target_link_libraries(varnok_drive_io PUBLIC varnok_drive_io_api)
  set(varnok_exe_path_source ${CMAKE_CURRENT_LIST_DIR}/scripted/exe_path_win32.cpp)
endif()
varnok_warnings(varnok_drive_io)

add_library(varnok_drive_io_scripted OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/drive_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted/drive_io_scripted.cpp
  ${varnok_exe_path_source})
target_link_libraries(varnok_drive_io_scripted PUBLIC varnok_drive_io_api)
varnok_warnings(varnok_drive_io_scripted)
