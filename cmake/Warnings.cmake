# sinuvane_warnings(target): the warning set every target of the project uses.
function(sinuvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual
    -Wformat=2 -Wimplicit-fallthrough -Wnull-dereference -Wundef)
  if(SINUVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
