# What `cmake --install` puts under the prefix, in components that each have an option to leave
# them out:
#   STRIPEMARK_INSTALL_CLI         bin/stripemark                                      cli
#   STRIPEMARK_INSTALL_STUDIO      bin/stripemark-studio                               studio
#   STRIPEMARK_INSTALL_LIBRARY     lib/libstripemark.so.MAJOR (a shared build only)    library
#   STRIPEMARK_INSTALL_DEV         the typed library's headers, libstripemark.a or the
#                                  libstripemark.so link, CMake package, stripemark.pc dev
#   STRIPEMARK_INSTALL_QT_DEV      Stripemark::qt: its archives, <stripemark/qt/...>   qt-dev
#   STRIPEMARK_INSTALL_PYTHON      the module where the prefix's Python looks          python
#   STRIPEMARK_INSTALL_MAN         stripemark(1), stripemark-studio(1)                 cli-man,
#                                                                                      studio-man
#   STRIPEMARK_INSTALL_COMPLETION  the command's bash completion                       completion
include(CMakeDependentOption)
include(CMakePackageConfigHelpers)

cmake_dependent_option(STRIPEMARK_INSTALL_CLI "Install the stripemark command" ON
                       "STRIPEMARK_CLI" OFF)
cmake_dependent_option(STRIPEMARK_INSTALL_STUDIO "Install stripemark-studio" ON
                       "STRIPEMARK_QT" OFF)
cmake_dependent_option(STRIPEMARK_INSTALL_LIBRARY "Install the shared library" ON
                       "BUILD_SHARED_LIBS" OFF)
option(STRIPEMARK_INSTALL_DEV "Install the typed library's development files" ON)
cmake_dependent_option(STRIPEMARK_INSTALL_QT_DEV "Install Stripemark::qt and its headers" ON
                       "STRIPEMARK_QT;STRIPEMARK_INSTALL_DEV" OFF)
cmake_dependent_option(STRIPEMARK_INSTALL_PYTHON "Install the Python module" ON
                       "STRIPEMARK_PYTHON" OFF)
option(STRIPEMARK_INSTALL_MAN "Install the manual pages" ON)
cmake_dependent_option(STRIPEMARK_INSTALL_COMPLETION "Install the command's bash completion" ON
                       "STRIPEMARK_CLI" OFF)
if(BUILD_SHARED_LIBS AND STRIPEMARK_INSTALL_DEV AND NOT STRIPEMARK_INSTALL_LIBRARY)
  message(FATAL_ERROR "STRIPEMARK_INSTALL_DEV installs the link to the shared library: it needs "
                      "STRIPEMARK_INSTALL_LIBRARY")
endif()

# Programs linked with a shared library in a folder the loader does not search find it from
# their own place, so that the prefix can be moved whole.
if(BUILD_SHARED_LIBS AND NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  foreach(program IN ITEMS stripemark stripemark-studio)
    if(TARGET ${program})
      set_target_properties(${program} PROPERTIES
                            INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    endif()
  endforeach()
endif()

if(STRIPEMARK_INSTALL_CLI)
  install(TARGETS stripemark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
endif()
if(STRIPEMARK_INSTALL_STUDIO)
  install(TARGETS stripemark-studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT studio)
endif()

# The typed library and its package: the CMake config with its version (the same major version
# is compatible), with Stripemark::qt as the component `qt`, and stripemark.pc.
set(STRIPEMARK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Stripemark)
if(STRIPEMARK_INSTALL_DEV)
  install(TARGETS stripemark_lib EXPORT StripemarkTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(FILES ${STRIPEMARK_PUBLIC_HEADERS}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/stripemark COMPONENT dev)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/include/stripemark/version.h
                ${CMAKE_CURRENT_BINARY_DIR}/include/stripemark/export.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/stripemark COMPONENT dev)
  install(EXPORT StripemarkTargets NAMESPACE Stripemark:: DESTINATION ${STRIPEMARK_CMAKE_DIR}
          COMPONENT dev)
  configure_package_config_file(cmake/StripemarkConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/StripemarkConfig.cmake INSTALL_DESTINATION ${STRIPEMARK_CMAKE_DIR})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/StripemarkConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/StripemarkConfig.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/StripemarkConfigVersion.cmake
          DESTINATION ${STRIPEMARK_CMAKE_DIR} COMPONENT dev)
  # stripemark.pc finds the prefix from its own place, so the package can be moved whole. A
  # static library needs its dependencies on the link line; a shared one only their headers.
  file(RELATIVE_PATH STRIPEMARK_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  if(BUILD_SHARED_LIBS)
    set(STRIPEMARK_PC_REQUIRES "Requires.private")
  else()
    set(STRIPEMARK_PC_REQUIRES "Requires")
  endif()
  # The packages of what this build was made with.
  set(STRIPEMARK_PC_MODULES libpng)
  if(STRIPEMARK_FONTS)
    list(APPEND STRIPEMARK_PC_MODULES freetype2 fontconfig)
  endif()
  if(STRIPEMARK_PNG_WITH STREQUAL "isal")
    list(APPEND STRIPEMARK_PC_MODULES libisal)
  else()
    list(APPEND STRIPEMARK_PC_MODULES zlib)
  endif()
  list(JOIN STRIPEMARK_PC_MODULES " " STRIPEMARK_PC_MODULES)
  configure_file(cmake/stripemark.pc.in ${CMAKE_CURRENT_BINARY_DIR}/stripemark.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/stripemark.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
elseif(STRIPEMARK_INSTALL_LIBRARY)
  install(TARGETS stripemark_lib LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
          NAMELINK_SKIP)
endif()

# Stripemark::qt: the widget host's archive with the control's beside it, and the host's public
# headers, which need none of the control's.
if(STRIPEMARK_INSTALL_QT_DEV)
  install(TARGETS stripemark_qt stripemark_control EXPORT StripemarkQtTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qt-dev)
  install(FILES ${STRIPEMARK_QT_PUBLIC_HEADERS}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/stripemark/qt COMPONENT qt-dev)
  install(EXPORT StripemarkQtTargets NAMESPACE Stripemark:: DESTINATION ${STRIPEMARK_CMAKE_DIR}
          COMPONENT qt-dev)
endif()

# The Python module goes where the prefix's Python looks for it, decided when installing (the
# prefix may be given only then; see install_python_module.cmake.in and python_site.py);
# STRIPEMARK_PYTHON_INSTALL_DIR, relative to the prefix, names a folder instead.
if(STRIPEMARK_INSTALL_PYTHON)
  set(STRIPEMARK_PYTHON_INSTALL_DIR "" CACHE STRING
      "Where the Python module goes, relative to the prefix (empty: where its Python looks)")
  configure_file(cmake/install_python_module.cmake.in
                 ${CMAKE_CURRENT_BINARY_DIR}/install_python_module.cmake.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/install_python_module.cmake
       INPUT ${CMAKE_CURRENT_BINARY_DIR}/install_python_module.cmake.in)
  install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/install_python_module.cmake COMPONENT python)
endif()

# The manual pages, with the version filled in and compressed as man-db reads them.
if(STRIPEMARK_INSTALL_MAN)
  set(pages stripemark)
  if(STRIPEMARK_INSTALL_STUDIO)
    list(APPEND pages stripemark-studio)
  endif()
  set(compressed_pages)
  foreach(page IN LISTS pages)
    configure_file(man/${page}.1.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 @ONLY)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz
      COMMAND gzip -9nkf ${page}.1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 VERBATIM)
    list(APPEND compressed_pages ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
  endforeach()
  add_custom_target(stripemark_man ALL DEPENDS ${compressed_pages})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/stripemark.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli-man)
  if(STRIPEMARK_INSTALL_STUDIO)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/stripemark-studio.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT studio-man)
  endif()
endif()

if(STRIPEMARK_INSTALL_COMPLETION)
  install(FILES completions/stripemark
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT completion)
endif()

include(cmake/Package.cmake)

if(STRIPEMARK_TESTS)
  # The installed package, used as a user uses it (see the script).
  set(consumer_flags "")
  if(STRIPEMARK_SANITIZE)
    set(consumer_flags "-fsanitize=address,undefined -fno-sanitize-recover=all")
  endif()
  add_test(NAME InstalledPackage.BuildsAConsumerAndThePkgConfigExample
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/run.sh
                   ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
                   ${CMAKE_CXX_COMPILER} "${consumer_flags}")
  list(JOIN python_sanitized_env " " python_env)
  set_tests_properties(InstalledPackage.BuildsAConsumerAndThePkgConfigExample PROPERTIES
                       TIMEOUT 300 ENVIRONMENT "STRIPEMARK_PYTHON_ENV=${python_env}")

  add_test(NAME Subproject.BuildsTheLibraryAndInstallsNothingOfIt
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/subproject.sh
                   ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CXX_COMPILER} "${consumer_flags}")
  set_tests_properties(Subproject.BuildsTheLibraryAndInstallsNothingOfIt PROPERTIES TIMEOUT 600)

  # A shared release as the packages are built, then what it exports and the packages of it.
  set(shared_release ${CMAKE_CURRENT_BINARY_DIR}/shared-release)
  add_test(NAME SharedRelease.Builds
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/shared_release.sh
                   ${shared_release} ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
  set_tests_properties(SharedRelease.Builds PROPERTIES FIXTURES_SETUP shared_release
                       TIMEOUT 900)
  add_test(NAME SharedLibrary.ExportsOnlyThePublicInterface
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/exported_symbols.sh
                   ${shared_release}/libstripemark.so ${STRIPEMARK_PUBLIC_HEADERS})
  # Hidden and local symbols included: the shared library holds nothing of the control's runtime.
  add_test(NAME SharedLibrary.HoldsNothingOfTheControlsRuntime
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/no_runtime_symbols.sh
                   ${CMAKE_CURRENT_SOURCE_DIR} ${shared_release}/libstripemark.so)
  add_test(NAME DebianPackages.InstallIntoARootAndWork
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/debian.sh
                   ${shared_release} ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME SharedLibrary.OldProgramsRunOnAGrownLibrary
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/abi.sh
                   ${shared_release} ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
  set_tests_properties(SharedLibrary.ExportsOnlyThePublicInterface
                       SharedLibrary.HoldsNothingOfTheControlsRuntime
                       SharedLibrary.OldProgramsRunOnAGrownLibrary
                       DebianPackages.InstallIntoARootAndWork PROPERTIES
                       FIXTURES_REQUIRED shared_release TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
