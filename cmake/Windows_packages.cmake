# The Windows packages, made by `cpack` in the windows build folder
# (scripts/build-windows-packages.sh): a ZIP of the programs, a short README
# for Windows users and the licence, and, with Debian's nsis, an installer
# with the program's icon that adds a Start-menu entry, the command line's
# folder to PATH when the user ticks it, a file association for every tape
# file type read (cmake/Tape_file_types.cmake), a choice to run the window
# on its last page, and an uninstaller that takes all of it away again.

# Text files as Windows' own editors read them: CRLF line ends.
set(SINUVANE_README_FORMATS)
foreach(extension IN LISTS SINUVANE_TAPE_EXTENSIONS)
  set(type ${SINUVANE_TAPE_EXTENSION_${extension}})
  list(APPEND SINUVANE_README_FORMATS "${SINUVANE_TAPE_TYPE_${type}_DESCRIPTION}s (.${extension})")
endforeach()
list(JOIN SINUVANE_README_FORMATS ", " SINUVANE_README_FORMATS)
configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${PROJECT_BINARY_DIR}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)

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
# The values below reach the installer's script as written.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/ui/sinuvane.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/ui/sinuvane.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME sinuvane-cli.exe)
# The programs sit at the top of the installed folder.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
if(TARGET sinuvane)
  set(CPACK_NSIS_INSTALLED_ICON_NAME sinuvane.exe)
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN sinuvane.exe)
endif()

# PATH: the options page of CPack's installer offers it (for all users or the
# current one), and a silent install takes /ADD_TO_PATH. CPack's own step
# adds a "bin" folder, which this layout has not; the programs' folder is
# added here, and the choice made is what the uninstaller reads back.
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_NSIS_DEFINES "Target amd64-unicode\n!include FileFunc.nsh")
set(install_path [=[
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ADD_TO_PATH" $R1
  IfErrors sinuvane_path_chosen
    StrCpy $DO_NOT_ADD_TO_PATH "0"
    StrCpy $ADD_TO_PATH_ALL_USERS "1"
    StrCpy $ADD_TO_PATH_CURRENT_USER "0"
  sinuvane_path_chosen:
  WriteRegStr SHCTX "@KEY@" "DoNotAddToPath" "$DO_NOT_ADD_TO_PATH"
  WriteRegStr SHCTX "@KEY@" "AddToPathAllUsers" "$ADD_TO_PATH_ALL_USERS"
  WriteRegStr SHCTX "@KEY@" "AddToPathCurrentUser" "$ADD_TO_PATH_CURRENT_USER"
  StrCmp $DO_NOT_ADD_TO_PATH "1" sinuvane_path_done
    Push "$INSTDIR"
    Call AddToPath
  sinuvane_path_done:
]=])
set(uninstall_path [=[
  StrCmp $DO_NOT_ADD_TO_PATH "1" sinuvane_unpath_done
    Push "$INSTDIR"
    Call un.RemoveFromPath
  sinuvane_unpath_done:
]=])
string(REPLACE "@KEY@" "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sinuvane"
       install_path "${install_path}")

# A file association for every extension read: a class of its own
# (Sinuvane.EXT) that opens the file with the window, offered for the
# extension; the extension's default only where none is set, so that
# another program's association stays.
set(install_types)
set(uninstall_types)
if(TARGET sinuvane)
  foreach(extension IN LISTS SINUVANE_TAPE_EXTENSIONS)
    set(type ${SINUVANE_TAPE_EXTENSION_${extension}})
    set(class "Software\\Classes\\Sinuvane.${extension}")
    set(files "Software\\Classes\\.${extension}")
    string(APPEND install_types
           "  WriteRegStr SHCTX \"${class}\" \"\" \"${SINUVANE_TAPE_TYPE_${type}_DESCRIPTION}\"\n"
           "  WriteRegStr SHCTX \"${class}\\DefaultIcon\" \"\" \"$INSTDIR\\sinuvane.exe,0\"\n"
           "  WriteRegStr SHCTX \"${class}\\shell\\open\\command\" \"\" '\"$INSTDIR\\sinuvane.exe\" \"%1\"'\n"
           "  WriteRegStr SHCTX \"${files}\\OpenWithProgids\" \"Sinuvane.${extension}\" \"\"\n"
           "  ReadRegStr $R0 SHCTX \"${files}\" \"\"\n"
           "  StrCmp $R0 \"\" 0 +2\n"
           "    WriteRegStr SHCTX \"${files}\" \"\" \"Sinuvane.${extension}\"\n")
    string(APPEND uninstall_types
           "  DeleteRegKey SHCTX \"${class}\"\n"
           "  DeleteRegValue SHCTX \"${files}\\OpenWithProgids\" \"Sinuvane.${extension}\"\n"
           "  ReadRegStr $R0 SHCTX \"${files}\" \"\"\n"
           "  StrCmp $R0 \"Sinuvane.${extension}\" 0 +2\n"
           "    DeleteRegValue SHCTX \"${files}\" \"\"\n"
           "  DeleteRegKey /ifempty SHCTX \"${files}\\OpenWithProgids\"\n"
           "  DeleteRegKey /ifempty SHCTX \"${files}\"\n")
  endforeach()
endif()
# Explorer learns of the changed associations.
set(notify_shell "  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "${install_path}${install_types}${notify_shell}")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "${uninstall_path}${uninstall_types}${notify_shell}")

# The packages made afresh, installed and uninstalled under Wine.
if(SINUVANE_MAKENSIS AND SINUVANE_BUILD_TESTS)
  set(packaged_programs sinuvane-cli.exe)
  if(TARGET sinuvane)
    list(APPEND packaged_programs sinuvane.exe)
  endif()
  add_test(NAME windows_packages
           COMMAND ${PROJECT_SOURCE_DIR}/tests/windows_packages.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} ${packaged_programs})
  # The extensions whose associations the test checks.
  list(JOIN SINUVANE_TAPE_EXTENSIONS " " extensions)
  set_tests_properties(windows_packages PROPERTIES TIMEOUT ${SINUVANE_TEST_TIMEOUT_SECONDS}
                       ENVIRONMENT "SINUVANE_TAPE_EXTENSIONS=${extensions}")
endif()
