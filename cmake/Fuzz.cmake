# A fuzzing build: every library is built with coverage for libFuzzer and
# with AddressSanitizer and UndefinedBehaviorSanitizer, so a fault anywhere
# below a decoder stops the run. Any undefined behaviour aborts, as a crash.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ORVANE_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# orvane_fuzzer(name SOURCES ... DEPS ...) makes one libFuzzer target.
function(orvane_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ORVANE_FUZZERS ${name})
endfunction()
