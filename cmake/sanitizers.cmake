# Instrumented builds. Included before any part is added, so that every
# library, program and test is compiled and linked the same way: code built
# with and without AddressSanitizer must not be mixed.
#
#   NEWADDR_SANITIZE=ON   AddressSanitizer and UndefinedBehaviorSanitizer; any
#                         undefined behaviour aborts, so it fails the test.
#   NEWADDR_BUILD_FUZZ=ON the same plus libFuzzer coverage, and the targets
#                         under fuzz/ (clang only; see fuzz/run).
#   NEWADDR_TSAN=ON       ThreadSanitizer, for the window's work on another
#                         thread; it cannot be combined with the two above.
#                         Qt's own threads need the suppressions in
#                         cmake/tsan.supp (see scripts/test-threads).

option(NEWADDR_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(NEWADDR_BUILD_FUZZ "Build the libFuzzer targets under fuzz/ (needs clang)" OFF)
option(NEWADDR_TSAN "Build everything with ThreadSanitizer" OFF)

if(NEWADDR_TSAN)
  if(NEWADDR_SANITIZE OR NEWADDR_BUILD_FUZZ)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer: configure a separate build")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(NEWADDR_SANITIZE OR NEWADDR_BUILD_FUZZ)
  set(newaddr_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_compile_options(${newaddr_sanitizers} -fno-omit-frame-pointer)
  add_link_options(${newaddr_sanitizers})
endif()

if(NEWADDR_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang and libFuzzer: configure with CXX=clang++")
  endif()
  # Coverage feedback for everything; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
