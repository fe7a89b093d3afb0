# URL parsing throughput on long inputs: it must stay linear in the input's length.
find_package(benchmark REQUIRED)
add_executable(bench_url_parse ${CMAKE_CURRENT_SOURCE_DIR}/url_parse.cpp)
target_link_libraries(bench_url_parse PRIVATE weburl benchmark::benchmark)
ostrelia_warnings(bench_url_parse)
