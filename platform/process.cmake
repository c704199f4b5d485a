add_library(varnok_process STATIC ${CMAKE_CURRENT_LIST_DIR}/${VARNOK_OS}/process_${VARNOK_OS}.cpp)
target_include_directories(varnok_process PUBLIC ${CMAKE_CURRENT_LIST_DIR})
varnok_warnings(varnok_process)
