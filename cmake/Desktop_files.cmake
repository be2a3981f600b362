# The desktop entry and the shared-mime-info package of the window program,
# made from the tape file types (cmake/Tape_file_types.cmake) into the build
# folder:
#   SINUVANE_DESKTOP_ENTRY  ui/sinuvane.desktop, naming every MIME type read
#   SINUVANE_MIME_PACKAGE   sinuvane.xml, defining every one of them, so that
#                           each opens in the window where no other package
#                           defines it and merges with the definition where
#                           one does (an emulator's package)
set(SINUVANE_DESKTOP_MIME_TYPES)
foreach(mime IN LISTS SINUVANE_TAPE_MIME_TYPES)
  string(APPEND SINUVANE_DESKTOP_MIME_TYPES "${mime};")
endforeach()
set(SINUVANE_DESKTOP_ENTRY ${PROJECT_BINARY_DIR}/ui/sinuvane.desktop)
configure_file(${PROJECT_SOURCE_DIR}/ui/sinuvane.desktop.in ${SINUVANE_DESKTOP_ENTRY} @ONLY)

# The glob weight of an extension that other files commonly use: below
# shared-mime-info's usual 50, so that those files keep their type.
set(shared_glob_weight 20)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
string(APPEND xml "<!-- The tape file types Sinuvane reads, made from conversion/Tape_extensions.h.\n"
                  "     Installed under share/mime/packages. -->\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n")
list(LENGTH SINUVANE_TAPE_MIME_TYPES type_count)
math(EXPR last_type "${type_count} - 1")
foreach(index RANGE ${last_type})
  string(APPEND xml "  <mime-type type=\"${SINUVANE_TAPE_TYPE_${index}_MIME}\">\n"
                    "    <comment>${SINUVANE_TAPE_TYPE_${index}_DESCRIPTION}</comment>\n"
                    "    <generic-icon name=\"audio-x-generic\"/>\n")
  if(NOT SINUVANE_TAPE_TYPE_${index}_SIGNATURE STREQUAL "")
    string(APPEND xml "    <magic priority=\"50\">\n"
                      "      <match type=\"string\" offset=\"0\" value=\"${SINUVANE_TAPE_TYPE_${index}_SIGNATURE}\"/>\n"
                      "    </magic>\n")
  endif()
  foreach(extension IN LISTS SINUVANE_TAPE_TYPE_${index}_EXTENSIONS)
    string(APPEND xml "    <glob pattern=\"*.${extension}\"/>\n")
  endforeach()
  foreach(extension IN LISTS SINUVANE_TAPE_TYPE_${index}_SHARED)
    string(APPEND xml "    <glob pattern=\"*.${extension}\" weight=\"${shared_glob_weight}\"/>\n")
  endforeach()
  string(APPEND xml "  </mime-type>\n")
endforeach()
string(APPEND xml "</mime-info>\n")
set(SINUVANE_MIME_PACKAGE ${PROJECT_BINARY_DIR}/ui/sinuvane.xml)
file(CONFIGURE OUTPUT ${SINUVANE_MIME_PACKAGE} CONTENT "${xml}" @ONLY)
