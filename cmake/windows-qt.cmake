# Qt and QScintilla for Windows, as scripts/build-qt-windows leaves them in its
# cache: pass that folder as CMAKE_PREFIX_PATH (scripts/build-windows does).
# Qt's tools (moc, rcc) are the host's, from Debian's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "the host Qt whose tools a cross-build runs")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "the host Qt's CMake files (Debian amd64)")
# The toolchain looks in the mingw root alone; the cached Qt is a root too.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
find_package(Qt6 QUIET COMPONENTS Widgets)
if(NOT Qt6_FOUND)
  message(STATUS "Qt 6 for Windows not found (scripts/build-qt-windows builds it): the window program Project1 is left out")
  set(NEWADDR_BUILD_GUI OFF)
endif()
