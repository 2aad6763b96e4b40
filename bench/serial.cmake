include(${PROJECT_SOURCE_DIR}/tests/support/simulator_sources.cmake)
qumo_add_bench(bench_serial SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_serial.cpp
  ${QUMO_SIMULATOR_SOURCES} LIBS comm platform)
target_include_directories(bench_serial PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
