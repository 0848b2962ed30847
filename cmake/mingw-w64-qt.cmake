# The mingw-w64 toolchain for building Qt and QScintilla themselves
# (scripts/build-qt-windows): the project's, but with the runtime left in its
# DLLs, shipped beside Qt's, so that Qt and QScintilla share one C++ runtime.
# CMAKE_PREFIX_PATH names the Qt being built against.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")

# The Qt prefix is searched as a root too, never the host's libraries.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
