# sinuvane_windows_resources(target DESCRIPTION text): gives a Windows
# program the icon (ui/sinuvane.ico, made by scripts/make-windows-icon.sh),
# version information and a manifest (the common controls of version 6,
# DPI awareness, UTF-8 as the code page), compiled by windres.
function(sinuvane_windows_resources target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  get_target_property(SINUVANE_RC_NAME ${target} OUTPUT_NAME)
  if(NOT SINUVANE_RC_NAME)
    set(SINUVANE_RC_NAME ${target})
  endif()
  set(SINUVANE_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(SINUVANE_ICON ${PROJECT_SOURCE_DIR}/ui/sinuvane.ico)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(SINUVANE_RC_MANIFEST ${folder}/${SINUVANE_RC_NAME}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${SINUVANE_RC_MANIFEST}
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in
                 ${folder}/${SINUVANE_RC_NAME}.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/${SINUVANE_RC_NAME}.rc)
  set_property(SOURCE ${folder}/${SINUVANE_RC_NAME}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${SINUVANE_ICON} ${SINUVANE_RC_MANIFEST})
endfunction()
