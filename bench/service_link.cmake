qumo_add_bench(bench_service_link SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_service_link.cpp LIBS brinemarapi_core)
