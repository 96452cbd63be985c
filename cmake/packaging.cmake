# The Windows packages: a portable zip and an NSIS installer, named with the version and
# the architecture. `make package` builds them for x86-64 and for 32-bit x86.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(Q73_PACKAGE_ARCH win64)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  # A 64-bit installer for the 64-bit program: it runs where only 64-bit code can.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
else()
  set(Q73_PACKAGE_ARCH win32)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
  # Its texts in Chinese as well as English.
  set(CPACK_NSIS_DEFINES "Target x86-unicode")
endif()
# The installer's script (cmake/nsis/NSIS.template.in): Program Files only, no folder page, and
# the uninstaller says what it leaves.
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/nsis")

set(Q73_SCREENSHOT "${PROJECT_SOURCE_DIR}/build/screenshots/main-window.png"
    CACHE FILEPATH "Screenshot of the main window shown in the user's guide")

install(TARGETS Q73_Fit q73fit RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/data/q73_parameters.hex
              ${PROJECT_SOURCE_DIR}/docs/user-guide.html
              ${PROJECT_SOURCE_DIR}/docs/line-outcome.png
              ${PROJECT_SOURCE_DIR}/docs/line-question.png
        DESTINATION .)
install(FILES ${Q73_SCREENSHOT} DESTINATION . OPTIONAL)
# The licences of what is linked into the programs: the GCC runtime and libstdc++, the
# mingw-w64 runtime and winpthreads.
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses RENAME gcc-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses RENAME mingw-w64.txt)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_NAME "Q73_Fit")
set(CPACK_PACKAGE_VENDOR "Q73_Fit")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Q73 hearing aid fitting-parameter burning")
set(CPACK_PACKAGE_FILE_NAME "Q73_Fit-${PROJECT_VERSION}-${Q73_PACKAGE_ARCH}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Q73_Fit")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Q73_Fit")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_SOURCE_DIR}/build/packages")
set(CPACK_PACKAGE_EXECUTABLES "Q73_Fit" "Q73_Fit")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_DISPLAY_NAME "Q73_Fit")
set(CPACK_NSIS_PACKAGE_NAME "Q73_Fit")
set(CPACK_NSIS_INSTALLED_ICON_NAME "Q73_Fit.exe")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/app/res/Q73_Fit.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/app/res/Q73_Fit.ico")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# The vendor key is ours alone; removing it whole leaves nothing behind.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "DeleteRegKey SHCTX 'Software\\\\Q73_Fit'")
# Signed with Authenticode when the packaging run is given a certificate (Q73_SIGN_PFX,
# Q73_SIGN_PASSWORD_FILE, Q73_SIGN_TIMESTAMP_URL): the programs, then the uninstaller and
# the installer, all by scripts/sign-windows.sh.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/cpack-signing.cmake")
set(CPACK_Q73_SIGN_SCRIPT "${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh")
set(CPACK_Q73_SIGN_STAGED_PROGRAMS "${PROJECT_SOURCE_DIR}/cmake/sign-staged-programs.cmake")
include(CPack)
