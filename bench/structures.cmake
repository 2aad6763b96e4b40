qumo_add_bench(bench_structures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_structures.cpp LIBS config)
