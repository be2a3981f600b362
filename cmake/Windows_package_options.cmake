# Options of one generator of the Windows packages, read by cpack for each.
# The ZIP unpacks into a folder of the package's name; the installer takes
# no such folder.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
