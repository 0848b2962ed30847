# Run by CPack on the staged files, after CPACK_STRIP_FILES has stripped the
# programs: plain strip keeps the compiler's .comment and the .note section,
# which Debian's packaging tools remove as well.
if(CPACK_INSTALLED_DIRECTORIES)
  return() # a source package: no programs in it
endif()
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_NEWADDR_BINDIR}/*")
if(NOT programs)
  message(FATAL_ERROR "strip-notes: no programs under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_NEWADDR_STRIP} --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip-notes: strip failed on ${program}")
  endif()
endforeach()
