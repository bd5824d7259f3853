# Read by cpack (CPACK_PROJECT_CONFIG_FILE) after the build: the library package's dependencies,
# which cpack is told not to work out itself (see Package.cmake), from dpkg-shlibdeps run on the
# built library as cpack runs it on the other packages' binaries.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(READ "${CPACK_STRIPEMARK_DEBIAN_DIR}/library-path.txt" library)
if(NOT library MATCHES "\\.so(\\.[0-9]+)*$")
  return() # a static build: the library's package holds no shared library
endif()
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_SHLIBDEPS)
  message(FATAL_ERROR "The Debian packages need dpkg-shlibdeps (Debian's dpkg-dev)")
endif()
# dpkg-shlibdeps wants a debian/control beside it, and any will do.
set(work "${CPACK_STRIPEMARK_DEBIAN_DIR}/shlibdeps")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND "${DPKG_SHLIBDEPS}" -O "${library}" WORKING_DIRECTORY "${work}"
                OUTPUT_VARIABLE substvars ERROR_VARIABLE errors RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT substvars MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps on ${library} failed (${status}): ${errors}${substvars}")
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${CMAKE_MATCH_1}${CPACK_STRIPEMARK_LOADED_DEPENDS}")
