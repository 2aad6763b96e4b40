include(${PROJECT_SOURCE_DIR}/tests/support/simulator_sources.cmake)
qumo_add_bench(bench_retrieval SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_retrieval.cpp ${QUMO_SIMULATOR_SOURCES}
  ${PROJECT_SOURCE_DIR}/tests/support/recorder_files.cpp ${PROJECT_SOURCE_DIR}/tests/support/data_file_builder.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/plan_fixtures.cpp ${PROJECT_SOURCE_DIR}/tests/support/data_builders.cpp
  LIBS document comm platform)
target_include_directories(bench_retrieval PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
