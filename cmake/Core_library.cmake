# sinuvane_core_library(name SOURCES file... [DEPENDS library...]): the
# library of one core folder, with the project's warnings. It depends PUBLIC
# on the libraries of the layer below it only, and joins sinuvane_core. A
# folder of headers alone gets an interface library.
#
# The layers are checked when the build is configured: a source of the
# folder that includes a header of a core folder that is neither its own
# nor one of the layers it depends on (directly or through them) stops the
# configuration, so no folder reaches past the layers below it.
function(sinuvane_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  set(compiled ${ARG_SOURCES})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    sinuvane_warnings(${name})
  else()
    add_library(${name} INTERFACE ${ARG_SOURCES})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
  target_link_libraries(sinuvane_core INTERFACE ${name})
  sinuvane_check_layers(${name} "${ARG_SOURCES}" "${ARG_DEPENDS}")
endfunction()

# sinuvane_check_layers(name sources depends): records the core folders that
# the library name may include (its own and those of its core dependencies,
# which are made before it) and its sources, for the check at the end of the
# configuration.
function(sinuvane_check_layers name sources depends)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(allowed ${folder})
  foreach(dependency IN LISTS depends)
    get_property(below GLOBAL PROPERTY SINUVANE_LAYERS_${dependency})
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY SINUVANE_LAYERS_${name} ${allowed})
  set_property(GLOBAL PROPERTY SINUVANE_FOLDER_${name} ${folder})
  list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(GLOBAL PROPERTY SINUVANE_SOURCES_${name} ${sources})
  set_property(GLOBAL APPEND PROPERTY SINUVANE_CORE_LIBRARIES ${name})
endfunction()

# Stops the configuration when a source of a core library includes a header
# of a core folder that is not one of its layers.
function(sinuvane_check_all_layers)
  get_property(libraries GLOBAL PROPERTY SINUVANE_CORE_LIBRARIES)
  set(coreFolders)
  foreach(library IN LISTS libraries)
    get_property(folder GLOBAL PROPERTY SINUVANE_FOLDER_${library})
    list(APPEND coreFolders ${folder})
  endforeach()
  foreach(library IN LISTS libraries)
    get_property(allowed GLOBAL PROPERTY SINUVANE_LAYERS_${library})
    get_property(sources GLOBAL PROPERTY SINUVANE_SOURCES_${library})
    foreach(source IN LISTS sources)
      file(STRINGS ${source} includes REGEX "^#include \"[A-Za-z_]+/")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^#include \"([A-Za-z_]+)/.*" "\\1" included "${line}")
        list(FIND coreFolders ${included} isCore)
        list(FIND allowed ${included} isAllowed)
        if(isCore GREATER_EQUAL 0 AND isAllowed LESS 0)
          file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${source})
          message(FATAL_ERROR "${shown} includes ${included}/, which is not a layer below "
                              "${library} (${allowed})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# The check runs once every folder has made its library.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL sinuvane_check_all_layers)
