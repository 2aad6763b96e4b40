if(TARGET qumo_gui AND TARGET test_support)
  qumo_add_bench(bench_probe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_probe.cpp LIBS qumo_gui test_support)
endif()
