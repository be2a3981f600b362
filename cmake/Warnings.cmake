# sinuvane_warnings(target): the warning set every target of the project uses.
function(sinuvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual
    -Wformat=2 -Wimplicit-fallthrough -Wnull-dereference -Wundef)
  # GCC 12 reports -Wrestrict falsely on inlined std::string concatenation
  # at -O2 and above (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(SINUVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
