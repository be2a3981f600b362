# sinuvane_core_library(name SOURCES file... [DEPENDS library...]): the
# library of one core folder, with the project's warnings. It depends PUBLIC
# on the libraries of the layer below it only, so that the build refuses a
# reach past them, and joins sinuvane_core. A folder of headers alone gets
# an interface library.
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
endfunction()
