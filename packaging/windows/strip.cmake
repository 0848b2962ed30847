# Run by CPack on the staged files before they are packed: the programs and
# DLLs without their debugging sections (the C++ runtime alone is 23 MB with
# them), the Qt and compiler DLLs as much as the programs.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_DIRECTORY}/*.exe" "${CPACK_TEMPORARY_DIRECTORY}/*.dll")
if(NOT binaries)
  message(FATAL_ERROR "strip: no programs under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
execute_process(COMMAND ${CPACK_NEWADDR_STRIP} --strip-unneeded ${binaries} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "strip: ${CPACK_NEWADDR_STRIP} failed")
endif()
