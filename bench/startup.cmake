if(TARGET qumo)
  qumo_add_bench(bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_startup.cpp LIBS)
  # The program it starts, unless QUMO_PROGRAM names another.
  target_compile_definitions(bench_startup PRIVATE QUMO_PROGRAM_PATH="$<TARGET_FILE:qumo>")
  add_dependencies(bench_startup qumo)
endif()
