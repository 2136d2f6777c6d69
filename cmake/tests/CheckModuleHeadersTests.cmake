# The header check on the small tree in ModuleHeaders/: Lib keeps
# Internal.h private, Group/Inner keeps Hidden.h private, Open keeps nothing
# private, fuzz/ is a harness, generated/ is a build folder (it holds a
# CMakeCache.txt) whose files are not read. Each case gives the modules as the build
# declares them and the exact reports the check must give (none: it passes).
#   cmake -DCHECK=<CheckModuleHeaders.cmake> -DFIXTURE=<ModuleHeaders> -P CheckModuleHeadersTests.cmake

cmake_minimum_required(VERSION 3.25)

set(lib_private_reports
    "App/Main.cpp:6: includes Lib/Internal.h"
    "App/Main.cpp:8: includes Lib/Internal.h"
    "App/Main.cpp:12: includes Lib/Internal.h"
    "App/tests/AppTests.cpp:1: includes Lib/Internal.h")
set(group_private_reports "App/Main.cpp:10: includes Group/Inner/Hidden.h")

# name | modules file lines | expected reports
set(case_names lib_and_group_declared lib_open all_open)
set(lib_and_group_declared_modules "declared Lib" "public Lib/Api.h" "open Open" "open App" "declared Group/Inner")
set(lib_and_group_declared_reports ${lib_private_reports} ${group_private_reports})
set(lib_open_modules "open Lib" "open Open" "open App" "declared Group/Inner")
set(lib_open_reports ${group_private_reports})
set(all_open_modules "open Lib" "open Open" "open App" "open Group/Inner")
set(all_open_reports "")

set(failures "")
foreach(case IN LISTS case_names)
  set(modules_file "${CMAKE_CURRENT_BINARY_DIR}/module-headers-${case}.txt")
  list(JOIN ${case}_modules "\n" lines)
  file(WRITE "${modules_file}" "${lines}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DMODULES_FILE=${modules_file} -DPROJECT_DIR=${FIXTURE} -DHARNESS=fuzz -P ${CHECK}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
  file(REMOVE "${modules_file}")
  string(REGEX MATCHALL "[A-Za-z/._]+:[0-9]+: includes [A-Za-z/._]+" reports "${output}")
  set(expected ${${case}_reports})
  list(SORT reports)
  list(SORT expected)
  if(NOT "${reports}" STREQUAL "${expected}")
    list(APPEND failures "${case}: reported [${reports}], expected [${expected}]\n${output}")
  elseif(expected AND result EQUAL 0)
    list(APPEND failures "${case}: reported the includes but passed")
  elseif(NOT expected AND NOT result EQUAL 0)
    list(APPEND failures "${case}: failed without a report\n${output}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH case_names count)
message(STATUS "The header check gave the expected reports in all ${count} cases")
