# Installation (cmake --install BUILD [--prefix PREFIX]): the program with its
# desktop entry and icon, the tools, and the two libraries with their headers
# and pkg-config files.
include(GNUInstallDirs)

if(TARGET qumo)
  # The program reads the device definitions beside its own file, so both
  # live in a folder of their own; the command in bin is a link to it.
  set(QUMO_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/qumo)
  # The installed program finds the installed libraries.
  set_target_properties(qumo PROPERTIES INSTALL_RPATH "$ORIGIN/../../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS qumo RUNTIME DESTINATION ${QUMO_PROGRAM_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/device_definitions.xml DESTINATION ${QUMO_PROGRAM_DIR})
  # The Quick Guide and the release notes the Help menu opens, in "doc" beside it.
  install(FILES "${PROJECT_BINARY_DIR}/app/doc/Qumo Quick Guide.pdf" ${PROJECT_SOURCE_DIR}/docs/QumoReadMe.txt
          DESTINATION ${QUMO_PROGRAM_DIR}/doc)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${QUMO_PROGRAM_DIR}/qumo\" \"\${bin}/qumo\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/qumo -> ../${QUMO_PROGRAM_DIR}/qumo\")")
  install(FILES ${PROJECT_SOURCE_DIR}/resources/qumo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/qumo.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The tools, named after the program so that they meet no other command.
foreach(tool convert plan)
  if(TARGET ${tool})
    install(PROGRAMS $<TARGET_FILE:${tool}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qumo-${tool})
  endif()
endforeach()
# The converter links the wave library. Copied as a file it would keep the
# build tree's search path and stop working once the build folder is gone,
# so the installed copy is pointed at the installed library folder (the
# install path set on the target makes the linker leave room for it).
if(TARGET convert)
  set_target_properties(convert PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(CODE "
    file(RPATH_SET FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/qumo-convert\"
         NEW_RPATH \"\$ORIGIN/../${CMAKE_INSTALL_LIBDIR}\")")
endif()
if(TARGET qumo-sim)
  set_target_properties(qumo-sim PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS qumo-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The libraries, their headers and pkg-config files.
foreach(lib swellcore brinemarapi)
  if(TARGET ${lib})
    install(TARGETS ${lib} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    configure_file(${PROJECT_SOURCE_DIR}/resources/pkgconfig/${lib}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc
                   @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${lib}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endif()
endforeach()
if(TARGET swellcore)
  install(FILES ${PROJECT_SOURCE_DIR}/wave_engine/include/swellcore.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
if(TARGET brinemarapi)
  install(FILES ${PROJECT_SOURCE_DIR}/service_link/include/brinemarapi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
