qumo_add_bench(bench_conversion_dialog SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_conversion_dialog.cpp
  LIBS document test_support)
add_dependencies(bench_conversion_dialog convert)
target_compile_definitions(bench_conversion_dialog PRIVATE QUMO_CONVERT_TOOL="$<TARGET_FILE:convert>")
