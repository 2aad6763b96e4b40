# Installs BUILD_DIR into PREFIX (emptied first) and checks every installed
# program and library: each folder it searches for shared libraries must be
# given relative to the file itself ($ORIGIN). A search path into the build
# tree works only while that build folder exists, and the installation
# must keep working when it is moved or the build folder is removed.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} --prefix ${PREFIX} failed: ${result}")
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false "${PREFIX}/bin/*" "${PREFIX}/libexec/*" "${PREFIX}/lib/*.so*")
set(checked 0)
set(faults "")
foreach(file IN LISTS installed)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  # A file without the entry leaves the variable as it was.
  unset(rpath)
  unset(runpath)
  unset(not_elf)
  file(READ_ELF "${file}" RPATH rpath RUNPATH runpath CAPTURE_ERROR not_elf)
  if(not_elf)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  string(REPLACE ":" ";" paths "${rpath}:${runpath}")
  foreach(path IN LISTS paths)
    if(NOT path STREQUAL "" AND NOT path MATCHES "^\\$ORIGIN(/|$)")
      string(APPEND faults "\n  ${file}: ${path}")
    endif()
  endforeach()
endforeach()

# The converter, the program and the two libraries at least.
if(checked LESS 4)
  message(FATAL_ERROR "only ${checked} installed programs and libraries found under ${PREFIX}")
endif()
if(faults)
  message(FATAL_ERROR "installed files that search for libraries outside the installation:${faults}")
endif()
message(STATUS "${checked} installed programs and libraries search only inside the installation")
