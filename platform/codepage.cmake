# Code page 932 conversion: one source per system behind platform/codepage.h.
add_library(varnok_codepage STATIC ${CMAKE_CURRENT_LIST_DIR}/${VARNOK_OS}/codepage_${VARNOK_OS}.cpp)
target_include_directories(varnok_codepage PUBLIC ${PROJECT_SOURCE_DIR})
varnok_warnings(varnok_codepage)
