if(TARGET qumo_gui)
  qumo_add_bench(bench_chart SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_chart.cpp LIBS qumo_gui)
endif()
