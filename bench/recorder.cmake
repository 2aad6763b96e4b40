include(${PROJECT_SOURCE_DIR}/tests/support/simulator_sources.cmake)
qumo_add_bench(bench_recorder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_recorder.cpp ${QUMO_SIMULATOR_SOURCES}
  LIBS comm platform)
target_include_directories(bench_recorder PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
