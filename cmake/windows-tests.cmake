# The test programs of the Windows build: GoogleTest compiled from Debian's
# sources with the same compiler, and the suites that hold on Windows. The
# process tests are Linux's alone (the huge-page restart).
set(googletest_source /usr/src/googletest)
if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
  message(STATUS "GoogleTest sources not found in ${googletest_source}: the Windows tests are left out")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(tests/core)
add_subdirectory(tests/textfiles)
add_subdirectory(tests/cli)
add_subdirectory(tests/window/windows)
