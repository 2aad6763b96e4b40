qumo_add_bench(bench_plan SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_plan.cpp LIBS config platform)
