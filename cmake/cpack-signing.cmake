# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE). Whether to sign is
# decided here, from the environment of the packaging run, so that the build folder holds
# nothing of the certificate. scripts/sign-windows.sh makes every signature.
if("$ENV{Q73_SIGN_PFX}$ENV{Q73_SIGN_PASSWORD_FILE}$ENV{Q73_SIGN_TIMESTAMP_URL}" STREQUAL "")
  return()
endif()
# cpack and makensis run in folders of their own: a relative path would name another file.
foreach(variable Q73_SIGN_PFX Q73_SIGN_PASSWORD_FILE)
  if(NOT IS_ABSOLUTE "$ENV{${variable}}")
    message(FATAL_ERROR "${variable} must be an absolute path when cpack runs: '$ENV{${variable}}'")
  endif()
endforeach()
# A certificate that its password does not open stops here, before anything is staged.
execute_process(COMMAND "${CPACK_Q73_SIGN_SCRIPT}" --check OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "No signed packages without a usable certificate")
endif()

# The programs, in the staging folder before the zip or the installer takes them.
list(APPEND CPACK_PRE_BUILD_SCRIPTS "${CPACK_Q73_SIGN_STAGED_PROGRAMS}")
# The uninstaller before the installer embeds it, then the installer: makensis runs these
# after writing each, and fails unless they exit with 0.
if(CPACK_GENERATOR STREQUAL "NSIS")
  string(APPEND CPACK_NSIS_DEFINES
    "\n!uninstfinalize '\"${CPACK_Q73_SIGN_SCRIPT}\" \"%1\"' = 0"
    "\n!finalize '\"${CPACK_Q73_SIGN_SCRIPT}\" \"%1\"' = 0")
endif()
