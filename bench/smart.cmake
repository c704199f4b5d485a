# Decoding cost of one refresh's two sectors; the goal is at most 100 ns per decode.
add_executable(bench_smart_decode ${CMAKE_CURRENT_LIST_DIR}/smart_decode.cpp)
target_link_libraries(bench_smart_decode PRIVATE varnok_smart varnok_drive_io benchmark::benchmark
                                                 benchmark::benchmark_main)
varnok_warnings(bench_smart_decode)
