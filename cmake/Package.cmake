# Debian packages of the install's components, made by `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (and BUILD_SHARED_LIBS=ON for the library package), one package a
# group, named as Debian names them:
#   stripemark            the command, its manual page and completion
#   libstripemarkMAJOR    the shared library (libstripemark3: its SONAME's major version)
#   libstripemark-dev     the typed library's headers, link, CMake package and stripemark.pc
#   libstripemark-qt-dev  Stripemark::qt
#   python3-stripemark    the Python module
#   stripemark-studio     the studio and its manual page
# The dependencies on other Debian packages come from the binaries (dpkg-shlibdeps); those on
# each other and on what the headers need are named here.
set(CPACK_PACKAGE_NAME stripemark)
set(CPACK_PACKAGE_VENDOR "The Stripemark developers")
# The packages' Maintainer, and the signature of their changelogs: whoever builds them, named as
# Debian's own tools take it (DEBFULLNAME and DEBEMAIL, the latter alone if it holds the whole
# "Name <address>"), the project's address when neither is set.
set(maintainer "Stripemark maintainers <maintainers@users.noreply.c-seed-61885ac2.example>")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if("$ENV{DEBEMAIL}" MATCHES "<.*>")
    set(maintainer "$ENV{DEBEMAIL}")
  elseif(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  endif()
endif()
set(STRIPEMARK_MAINTAINER "${maintainer}" CACHE STRING
    "The Debian packages' maintainer, as \"Name <address>\"")
if(NOT STRIPEMARK_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "STRIPEMARK_MAINTAINER is '${STRIPEMARK_MAINTAINER}': give a name and a mail "
                      "address on a domain, as in \"Jane Doe <jane@example.org>\"")
endif()
set(CPACK_PACKAGE_CONTACT "${STRIPEMARK_MAINTAINER}")

# Debian's hardening for the binaries the packages carry: the flags dpkg-buildflags gives with
# every hardening feature on (_FORTIFY_SOURCE, the stack protector, format checks, -z relro and
# -z now), less its optimisation and debugging flags, which stay the build type's. On by default
# in an optimised build for the prefix /usr, the build the packages are made from; the flags
# are the variables' at the end of the top folder, so every target takes them.
set(hardening_default OFF)
set(optimised_build_types "^(Release|RelWithDebInfo|MinSizeRel)$")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND CMAKE_BUILD_TYPE MATCHES "${optimised_build_types}"
   AND NOT STRIPEMARK_SANITIZE AND NOT STRIPEMARK_FUZZ)
  set(hardening_default ON)
endif()
option(STRIPEMARK_HARDENING "Build with Debian's hardening flags (from dpkg-buildflags)"
       ${hardening_default})
if(STRIPEMARK_HARDENING)
  if(NOT CMAKE_BUILD_TYPE MATCHES "${optimised_build_types}")
    message(FATAL_ERROR "STRIPEMARK_HARDENING needs an optimised build (CMAKE_BUILD_TYPE Release, "
                        "RelWithDebInfo or MinSizeRel): _FORTIFY_SOURCE works only with "
                        "optimisation")
  endif()
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "STRIPEMARK_HARDENING needs dpkg-buildflags (Debian's dpkg-dev); "
                        "-DSTRIPEMARK_HARDENING=OFF builds without it")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all"
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*|f(file|debug|macro)-prefix-map=.*)$")
    list(JOIN flags " " hardening_${kind})
  endforeach()
  string(APPEND CMAKE_CXX_FLAGS " ${hardening_CPPFLAGS} ${hardening_CXXFLAGS}")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${hardening_LDFLAGS}")
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The library the programs link is found in the build tree, where no package owns it yet.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# Each package has a synopsis of its own: the first line of its description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(version ${PROJECT_VERSION})
set(library_package libstripemark${PROJECT_VERSION_MAJOR})

set(CPACK_DEBIAN_COMMAND_PACKAGE_NAME stripemark)
set(CPACK_DEBIAN_COMMAND_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_COMMAND_DESCRIPTION "Code 128 barcodes as BMP, PNG and SVG files
The stripemark command draws Code 128 barcodes of digits, any text or GS1-128
element strings, with the data under the bars, as BMP, PNG and SVG files, one
at a time or in batches, and drives the PicBox control by member name from
scripts.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${library_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Code 128 barcodes drawn by a C++ library
The shared library of Stripemark's typed C++ interface: Code 128 symbols of
digits, text and GS1-128 data, drawn, turned and encoded as BMP, PNG or SVG
bytes.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libstripemark-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "Code 128 barcodes drawn by a C++ library (development)
The headers of Stripemark's typed C++20 interface, with its CMake package
(Stripemark::stripemark) and its pkg-config file (stripemark).")
set(CPACK_DEBIAN_QTDEV_PACKAGE_NAME libstripemark-qt-dev)
set(CPACK_DEBIAN_QTDEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_QTDEV_DESCRIPTION "Stripemark's PicBox control as a Qt widget (development)
The PicBox control as a Qt 6 widget, with its event yield: the static
library and headers of the CMake target Stripemark::qt.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-stripemark)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Code 128 barcodes drawn from Python 3
The Python 3 module stripemark draws Code 128 barcodes of digits, text and
GS1-128 data as BMP, PNG and SVG bytes, the same bytes as the C++ library.")
set(CPACK_DEBIAN_STUDIO_PACKAGE_NAME stripemark-studio)
set(CPACK_DEBIAN_STUDIO_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_STUDIO_DESCRIPTION "Code 128 barcodes drawn in a window
A Qt 6 program that shows the barcode the PicBox control draws for the data
typed, turned or not, and saves it as BMP, PNG or SVG.")
# The library's package has no maintainer scripts: the loader's cache is brought up to date by
# dpkg's ldconfig trigger. When cpack looks at a package's binaries (for dpkg-shlibdeps or its
# shlibs file) and finds a shared library under /usr/lib, it adds a postinst and a postrm that
# run ldconfig, and a postrm keeps a removed package in dpkg's database ('rc') until it is
# purged. So cpack does not look at this one: its shlibs file is written here and its
# dependencies are dpkg-shlibdeps' for the built library, found when cpack runs
# (cmake/debian-package-config.cmake).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/triggers)
if(BUILD_SHARED_LIBS)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/shlibs
       "libstripemark ${PROJECT_VERSION_MAJOR} ${library_package} (>= ${version})\n")
  list(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/shlibs)
endif()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/library-path.txt
     CONTENT "$<TARGET_FILE:Stripemark::stripemark>")
set(CPACK_STRIPEMARK_DEBIAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/debian)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-package-config.cmake)

# The fonts load FreeType and fontconfig when the first text is drawn, and the vector formats
# HarfBuzz when a face is first embedded, unlinked, so that dpkg-shlibdeps cannot see them: the
# packages whose code draws text name them.
set(loaded_depends "")
if(STRIPEMARK_FONTS)
  set(loaded_depends ", libfreetype6, libfontconfig1, libharfbuzz0b, libharfbuzz-subset0")
endif()
set(CPACK_STRIPEMARK_LOADED_DEPENDS "${loaded_depends}")
set(CPACK_DEBIAN_COMMAND_PACKAGE_DEPENDS "${library_package} (= ${version})${loaded_depends}")
# The label products --sheet takes by name come from glabels' templates, read when present.
set(CPACK_DEBIAN_COMMAND_PACKAGE_RECOMMENDS "glabels-data")
set(CPACK_DEBIAN_STUDIO_PACKAGE_DEPENDS "${library_package} (= ${version})${loaded_depends}")
# The development packages of what this build was made with.
set(dev_depends "${library_package} (= ${version}), libpng-dev")
if(STRIPEMARK_FONTS)
  string(APPEND dev_depends ", libfreetype-dev, libfontconfig-dev")
endif()
if(STRIPEMARK_PNG_WITH STREQUAL "isal")
  string(APPEND dev_depends ", libisal-dev")
else()
  string(APPEND dev_depends ", zlib1g-dev")
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${dev_depends}")
set(CPACK_DEBIAN_QTDEV_PACKAGE_DEPENDS "libstripemark-dev (= ${version}), qt6-base-dev")
if(STRIPEMARK_PYTHON)
  execute_process(COMMAND ${Python_EXECUTABLE} -c
                  "import sys; print('%d.%d' % sys.version_info[:2]); print(sys.version_info[1] + 1)"
                  OUTPUT_VARIABLE python_versions OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(python_versions)
    string(REPLACE "\n" ";" python_versions "${python_versions}")
    list(GET python_versions 0 python_version)
    list(GET python_versions 1 python_next_minor)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (>= ${python_version}~), python3 (<< 3.${python_next_minor})${loaded_depends}")
  endif()
endif()

include(CPack)
cpack_add_component_group(command)
cpack_add_component_group(runtime)
cpack_add_component_group(dev)
cpack_add_component_group(qtdev)
cpack_add_component_group(python)
cpack_add_component_group(studio)
cpack_add_component(cli GROUP command)
cpack_add_component(cli-man GROUP command)
cpack_add_component(completion GROUP command)
cpack_add_component(library GROUP runtime)
cpack_add_component(dev GROUP dev)
cpack_add_component(qt-dev GROUP qtdev)
cpack_add_component(python GROUP python)
cpack_add_component(studio GROUP studio)
cpack_add_component(studio-man GROUP studio)

# Each package's copyright and changelog, which Debian keeps in /usr/share/doc/PACKAGE: components
# of their own, only for the packages (`cmake --install` leaves them out).
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(cmake/debian-changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
                COMMAND_ERROR_IS_FATAL ANY)
foreach(entry IN ITEMS "CLI;command;stripemark" "LIBRARY;runtime;${library_package}"
                       "DEV;dev;libstripemark-dev" "QT_DEV;qtdev;libstripemark-qt-dev"
                       "PYTHON;python;python3-stripemark" "STUDIO;studio;stripemark-studio")
  list(GET entry 0 option)
  list(GET entry 1 group)
  list(GET entry 2 package)
  if(STRIPEMARK_INSTALL_${option})
    install(FILES cmake/debian-copyright RENAME copyright
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${group}-doc
            EXCLUDE_FROM_ALL)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${group}-doc
            EXCLUDE_FROM_ALL)
    cpack_add_component(${group}-doc GROUP ${group})
  endif()
endforeach()
# lintian's word on the library having no symbols file, answered in the file.
if(STRIPEMARK_INSTALL_LIBRARY AND BUILD_SHARED_LIBS)
  configure_file(cmake/debian-lintian-overrides.in
                 ${CMAKE_CURRENT_BINARY_DIR}/debian/lintian-overrides/${library_package} @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/lintian-overrides/${library_package}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT runtime-doc
          EXCLUDE_FROM_ALL)
endif()
