qumo_add_bench(bench_swellcore
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_swellcore.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/wave_synth.cpp
  LIBS swellcore)
target_include_directories(bench_swellcore PRIVATE ${PROJECT_SOURCE_DIR}/tests)
