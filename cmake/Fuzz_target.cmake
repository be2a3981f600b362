# sinuvane_add_fuzzer(name harness [HEADER header] [LIBS library...]): in a
# fuzz build (SINUVANE_BUILD_FUZZERS), one libFuzzer target running the
# harness function of that name, declared in header (fuzz/Fuzz_harness.h
# unless given) and defined in sinuvane_fuzz_harness or in the libraries
# given. Elsewhere it adds nothing. fuzz/run lists the targets it runs.
function(sinuvane_add_fuzzer name harness)
  if(NOT SINUVANE_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "HEADER" "LIBS" ${ARGN})
  if(NOT ARG_HEADER)
    set(ARG_HEADER fuzz/Fuzz_harness.h)
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/fuzz/Fuzz_target.cpp)
  target_compile_definitions(${name} PRIVATE SINUVANE_FUZZ_HARNESS=${harness}
                                             SINUVANE_FUZZ_HARNESS_HEADER="${ARG_HEADER}")
  target_link_libraries(${name} PRIVATE sinuvane_fuzz_harness ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  sinuvane_warnings(${name})
endfunction()
