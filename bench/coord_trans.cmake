qumo_add_bench(bench_coord_trans SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_coord_trans.cpp LIBS config)
