qumo_add_bench(bench_station SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_station.cpp LIBS config)
