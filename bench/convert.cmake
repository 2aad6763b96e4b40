qumo_add_bench(bench_convert SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_convert.cpp LIBS data test_support)
