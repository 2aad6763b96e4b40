if(TARGET test_support AND TARGET data)
  qumo_add_bench(bench_records SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_records.cpp LIBS data test_support)
endif()
