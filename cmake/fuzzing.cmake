# What a fuzzing build (AFFINE_FUZZ, Clang) asks of the libraries under src/.
# Each library says here which of its parts the fuzzer should see; the
# sanitizers come for the whole build from AFFINE_SANITIZE, as in the
# sanitizer build. Outside a fuzzing build this does nothing.
#
#   affine_fuzz_options(TARGET [COVERAGE] [NO_TRACE_CMP] [UNTRACED SOURCE...])
#
# COVERAGE: the target's code gets edge coverage, which steers the fuzzer.
# NO_TRACE_CMP: ... but no compare tracing, for code that compares at every
# byte or pixel, where tracing costs most of the time and steers by counting.
# UNTRACED: the same for single sources of the target.
if(AFFINE_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "AFFINE_FUZZ needs Clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()

function(affine_fuzz_options target)
  if(NOT AFFINE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 fuzz "COVERAGE;NO_TRACE_CMP" "" "UNTRACED")
  if(fuzz_COVERAGE)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(fuzz_NO_TRACE_CMP)
    target_compile_options(${target} PRIVATE -fno-sanitize-coverage=trace-cmp)
  endif()
  if(fuzz_UNTRACED)
    set_source_files_properties(${fuzz_UNTRACED} PROPERTIES COMPILE_OPTIONS
                                -fno-sanitize-coverage=trace-cmp)
  endif()
endfunction()
