# A CPack pre-build script: signs every program in the staging folder, so that the zip and
# the installer take signed copies. Finding none is an error, not an unsigned package.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.dll")
if(NOT programs)
  message(FATAL_ERROR "No program to sign in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
execute_process(COMMAND "${CPACK_Q73_SIGN_SCRIPT}" ${programs} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Signing the programs failed (${status})")
endif()
