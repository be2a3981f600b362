# The tape file types of conversion/Tape_extensions.h, read as text when the
# build is configured, so that the desktop entry, the shared-mime-info
# package and the Windows installer's file associations come from the same
# rows as the open dialog's filter. Each row of the table sits on one line:
#   TapeFileType{"FORMAT", "DESCRIPTION", "EXTENSIONS", "SHARED", "MIME", "SIGNATURE", "MACHINES"},
# Sets, for the including file:
#   SINUVANE_TAPE_MIME_TYPES      every MIME type, once, in the rows' order
#   SINUVANE_TAPE_EXTENSIONS      every extension, once: a row's own, then its shared ones
#   SINUVANE_TAPE_TYPE_<n>_...    for the n-th MIME type (from 0): MIME, DESCRIPTION,
#                                 EXTENSIONS, SHARED (lists) and SIGNATURE
#   SINUVANE_TAPE_EXTENSION_<ext> the index of the MIME type of the extension ext
set(tape_types_header ${PROJECT_SOURCE_DIR}/conversion/Tape_extensions.h)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                             ${tape_types_header})
file(STRINGS ${tape_types_header} tape_type_lines REGEX "^ *TapeFileType{")
set(field "\"([^\"]*)\"")
set(row_pattern "TapeFileType{${field}, ${field}, ${field}, ${field}, ${field}, ${field}, ${field}},")
set(SINUVANE_TAPE_MIME_TYPES)
set(SINUVANE_TAPE_EXTENSIONS)
foreach(line IN LISTS tape_type_lines)
  if(NOT line MATCHES "${row_pattern}")
    message(FATAL_ERROR "A row of ${tape_types_header} is not in the layout that "
                        "cmake/Tape_file_types.cmake reads: ${line}")
  endif()
  set(description "${CMAKE_MATCH_2}")
  string(REPLACE " " ";" own "${CMAKE_MATCH_3}")
  string(REPLACE " " ";" shared "${CMAKE_MATCH_4}")
  set(mime "${CMAKE_MATCH_5}")
  # The C++ literal's "\\" is the one backslash of the notation.
  string(REPLACE "\\\\" "\\" signature "${CMAKE_MATCH_6}")
  list(FIND SINUVANE_TAPE_MIME_TYPES "${mime}" index)
  if(index EQUAL -1)
    list(LENGTH SINUVANE_TAPE_MIME_TYPES index)
    list(APPEND SINUVANE_TAPE_MIME_TYPES "${mime}")
    set(SINUVANE_TAPE_TYPE_${index}_MIME "${mime}")
    set(SINUVANE_TAPE_TYPE_${index}_DESCRIPTION "${description}")
    set(SINUVANE_TAPE_TYPE_${index}_SIGNATURE "${signature}")
    set(SINUVANE_TAPE_TYPE_${index}_EXTENSIONS)
    set(SINUVANE_TAPE_TYPE_${index}_SHARED)
  endif()
  foreach(kind IN ITEMS own shared)
    foreach(extension IN LISTS ${kind})
      if(NOT extension IN_LIST SINUVANE_TAPE_EXTENSIONS)
        list(APPEND SINUVANE_TAPE_EXTENSIONS ${extension})
        set(SINUVANE_TAPE_EXTENSION_${extension} ${index})
        if(kind STREQUAL "own")
          list(APPEND SINUVANE_TAPE_TYPE_${index}_EXTENSIONS ${extension})
        else()
          list(APPEND SINUVANE_TAPE_TYPE_${index}_SHARED ${extension})
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(NOT SINUVANE_TAPE_MIME_TYPES)
  message(FATAL_ERROR "No tape file types found in ${tape_types_header}")
endif()
