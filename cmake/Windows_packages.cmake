# The Windows packages, made by `cpack` in the windows build folder
# (scripts/build-windows-packages.sh): a ZIP of the programs, the README and
# the licence, and, with Debian's nsis, an installer that adds a Start-menu
# entry and an uninstaller.

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
find_program(SINUVANE_MAKENSIS makensis)
if(SINUVANE_MAKENSIS)
  list(APPEND CPACK_GENERATOR NSIS)
endif()
set(CPACK_SYSTEM_NAME windows-x64)
# The ZIP unpacks into a folder of the package's name (the installer takes
# no such folder).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/Windows_package_options.cmake)

# The installer: a 64-bit program like the ones it installs, so that it runs
# where they run (Wine without its 32-bit part among them), into
# "Program Files\Sinuvane" by default, for every user.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Sinuvane)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Sinuvane)
set(CPACK_NSIS_PACKAGE_NAME Sinuvane)
set(CPACK_NSIS_DISPLAY_NAME Sinuvane)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# The Start-menu folder and its entries: the window when it is built, the
# README, and the uninstaller, which CPack adds itself.
set(CPACK_PACKAGE_EXECUTABLES "")
if(TARGET sinuvane)
  set(CPACK_NSIS_MENU_LINKS "sinuvane.exe" "Sinuvane" "README.txt" "Sinuvane README")
else()
  set(CPACK_NSIS_MENU_LINKS "README.txt" "Sinuvane README")
endif()
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)

# The packages made afresh, installed and uninstalled under Wine.
if(SINUVANE_MAKENSIS AND SINUVANE_BUILD_TESTS)
  set(packaged_programs sinuvane-cli.exe)
  if(TARGET sinuvane)
    list(APPEND packaged_programs sinuvane.exe)
  endif()
  add_test(NAME windows_packages
           COMMAND ${PROJECT_SOURCE_DIR}/tests/windows_packages.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} ${packaged_programs})
  set_tests_properties(windows_packages PROPERTIES TIMEOUT ${SINUVANE_TEST_TIMEOUT_SECONDS})
endif()
