# Read by CPack for each generator (CPACK_PROJECT_CONFIG_FILE): the setup
# program and the zip are named apart, and the zip keeps its files in one
# folder named for the version, which runs where it is unpacked.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_NEWADDR_FILE_BASE}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_NEWADDR_FILE_BASE}-windows")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX "/${CPACK_NEWADDR_ZIP_FOLDER}")
endif()
