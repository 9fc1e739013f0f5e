# Included by cpack (CPackProjectConfig.cmake) with `programs` (the built programs) and `extra` (run-time
# dependencies): sets the package's Depends from dpkg-shlibdeps over the programs only, so the office plugin's
# libraries do not become a dependency.
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY "${work}/debian")
# dpkg-shlibdeps wants a control file to read, nothing from it.
file(WRITE "${work}/debian/control" "Source: ventrolab\n\nPackage: ventrolab\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O ${programs}
                WORKING_DIRECTORY "${work}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${work}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${err}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" found "${out}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies: ${out} ${err}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${extra}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
