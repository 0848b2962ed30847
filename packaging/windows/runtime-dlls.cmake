# Run at install time, included by the script that the Windows packaging
# generates (see CMakeLists.txt), which sets:
#   users    the programs and plugins whose DLLs are installed
#   search   the folders those DLLs are taken from: Qt's and the compiler's
#   system   a folder of the system's own DLLs (Wine's), or empty
#   links    a scratch folder
#   objdump  mingw's objdump
# Installs beside the programs every DLL that `users` load, directly or
# through one another, under its own name. A DLL found in none of `search`
# must be the system's: one Windows does not have fails the install by name.
#
# CMake reads the DLL names in a PE file in lower case and looks for them so,
# which on Linux's case-sensitive file systems never finds Qt6Core.dll: the
# search goes through a folder of lower-case links, and each DLL found is
# installed as the file its link leads to.
file(REMOVE_RECURSE "${links}")
file(MAKE_DIRECTORY "${links}")
foreach(dir IN LISTS search)
  file(GLOB dlls "${dir}/*.dll")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" lower)
    if(NOT EXISTS "${links}/${lower}")
      file(CREATE_LINK "${dll}" "${links}/${lower}" SYMBOLIC)
    endif()
  endforeach()
endforeach()

set(executables ${users})
list(FILTER executables INCLUDE REGEX "\\.exe$")
set(libraries ${users})
list(FILTER libraries EXCLUDE REGEX "\\.exe$")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM "windows+pe")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL "objdump")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${objdump}")
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${executables}
  LIBRARIES ${libraries}
  DIRECTORIES "${links}"
  # API sets name parts of the system, which maps them to its own DLLs.
  PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR missing)

if(system)
  set(unknown)
  foreach(name IN LISTS missing)
    if(NOT EXISTS "${system}/${name}")
      list(APPEND unknown "${name}")
    endif()
  endforeach()
  if(unknown)
    message(FATAL_ERROR "The window needs ${unknown}, found neither in ${search} nor among the system's DLLs")
  endif()
endif()

foreach(link IN LISTS found)
  file(REAL_PATH "${link}" dll)
  file(INSTALL DESTINATION "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" TYPE SHARED_LIBRARY FILES "${dll}")
endforeach()
