# Cost of the gauge's layout, computed on every paint; the goal is at most 20 microseconds for
# the monitor window's 100 x 65 gauge, so that painting is the drawing alone.
add_executable(bench_gauge_layout ${CMAKE_CURRENT_LIST_DIR}/gauge_layout.cpp)
target_link_libraries(bench_gauge_layout PRIVATE varnok_gauge benchmark::benchmark
                                                 benchmark::benchmark_main)
varnok_warnings(bench_gauge_layout)
