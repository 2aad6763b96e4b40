include(${PROJECT_SOURCE_DIR}/tests/support/simulator_sources.cmake)
qumo_add_bench(bench_online SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_online.cpp ${QUMO_SIMULATOR_SOURCES}
  ${PROJECT_SOURCE_DIR}/tests/support/data_builders.cpp LIBS comm data platform)
target_include_directories(bench_online PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
