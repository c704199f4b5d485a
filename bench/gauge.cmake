# Cost of the gauge's layout, computed on every paint; the goal is at most 20 microseconds for
# the monitor window's 100 x 65 gauge, so that painting is the drawing alone.
add_executable(bench_gauge_layout ${CMAKE_CURRENT_LIST_DIR}/gauge_layout.cpp)
target_link_libraries(bench_gauge_layout PRIVATE varnok_gauge benchmark::benchmark
                                                 benchmark::benchmark_main)
# The monitor window's gauge set-up and the text-measure stub are the gauge tests' own.
target_include_directories(bench_gauge_layout PRIVATE ${PROJECT_SOURCE_DIR}/tests/gauge)
varnok_warnings(bench_gauge_layout)
