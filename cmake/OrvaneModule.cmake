# orvane_module(Name SOURCES ... [PUBLIC_HEADERS ...] DEPS ...) makes one
# library per folder. Every such library is part of the product
# (ORVANE_PRODUCT_TARGETS). PUBLIC_HEADERS names the headers other modules
# may include (see orvane_public_headers()).
function(orvane_module name)
  cmake_parse_arguments(M "" "" "SOURCES;PUBLIC_HEADERS;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set_property(GLOBAL APPEND PROPERTY ORVANE_PRODUCT_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY ORVANE_MODULE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  # An empty PUBLIC_HEADERS keeps every header to the folder.
  if(DEFINED M_PUBLIC_HEADERS OR "PUBLIC_HEADERS" IN_LIST M_KEYWORDS_MISSING_VALUES)
    orvane_public_headers(${M_PUBLIC_HEADERS})
  endif()
endfunction()

# orvane_public_headers(<header>...) declares headers of the current folder
# that other modules may include. Once a folder declares any, every other
# header in it (outside tests/) is private to the folder: its own sources
# and tests include it, nobody else does (the test
# Modules.IncludeOnlyOtherModulesPublicHeaders). A folder that declares
# none keeps every header public.
function(orvane_public_headers)
  set_property(GLOBAL APPEND PROPERTY ORVANE_MODULE_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY ORVANE_DECLARED_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "public header ${header} is not in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    set_property(GLOBAL APPEND PROPERTY ORVANE_PUBLIC_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
  endforeach()
endfunction()

# orvane_module_headers_check(HARNESS <folder>...) adds the test
# Modules.IncludeOnlyOtherModulesPublicHeaders over the whole source tree,
# once every module is declared. The HARNESS folders (the fuzzers, the
# benchmarks) drive modules from inside, as a module's own tests do.
function(orvane_module_headers_check)
  if(NOT ORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(C "" "" "HARNESS" ${ARGN})
  get_property(dirs GLOBAL PROPERTY ORVANE_MODULE_DIRS)
  get_property(declared GLOBAL PROPERTY ORVANE_DECLARED_DIRS)
  get_property(public GLOBAL PROPERTY ORVANE_PUBLIC_HEADERS)
  list(REMOVE_DUPLICATES dirs)
  set(lines "")
  foreach(dir IN LISTS dirs)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${dir})
    if(dir IN_LIST declared)
      string(APPEND lines "declared ${shown}\n")
    else()
      string(APPEND lines "open ${shown}\n")
    endif()
  endforeach()
  foreach(header IN LISTS public)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${header})
    string(APPEND lines "public ${shown}\n")
  endforeach()
  set(modules_file ${CMAKE_BINARY_DIR}/module-headers.txt)
  file(WRITE ${modules_file} "${lines}")
  add_test(NAME Modules.IncludeOnlyOtherModulesPublicHeaders
    COMMAND ${CMAKE_COMMAND} -DMODULES_FILE=${modules_file} -DPROJECT_DIR=${PROJECT_SOURCE_DIR}
            "-DHARNESS=${C_HARNESS}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckModuleHeaders.cmake)
  # The check itself, on a small tree of its own.
  add_test(NAME Modules.HeaderCheckNamesPrivateIncludes
    COMMAND ${CMAKE_COMMAND} -DCHECK=${PROJECT_SOURCE_DIR}/cmake/CheckModuleHeaders.cmake
            -DFIXTURE=${PROJECT_SOURCE_DIR}/cmake/tests/ModuleHeaders -P ${PROJECT_SOURCE_DIR}/cmake/tests/CheckModuleHeadersTests.cmake)
endfunction()

# orvane_test_support(Name SOURCES ... DEPS ...) makes a module's test doubles
# (fakes, in-memory and recording stand-ins) a library of their own, for the
# tests and benchmarks; the product never links one. Headers alone make an
# interface library.
function(orvane_test_support name)
  if(NOT ORVANE_BUILD_TESTS AND NOT ORVANE_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(S "" "" "SOURCES;DEPS" ${ARGN})
  set(compiled ${S_SOURCES})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${S_SOURCES})
    target_link_libraries(${name} PUBLIC ${S_DEPS})
  else()
    add_library(${name} INTERFACE ${S_SOURCES})
    target_link_libraries(${name} INTERFACE ${S_DEPS})
  endif()
endfunction()

# orvane_tests(Name SOURCES ... DEPS ... [LABELS ...] [RESOURCE_LOCK name]) makes one test binary
# per module. Binaries that share a lock (say the X keyboard and its input focus) never run at once.
function(orvane_tests name)
  if(NOT ORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "RESOURCE_LOCK" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    set(support OrvaneTestSupportGui)
  else()
    set(support OrvaneTestSupport)
  endif()
  target_link_libraries(${name} PRIVATE ${T_DEPS} ${support} GTest::gtest GTest::gmock)
  # Sanitized binaries run a few times slower.
  if(ORVANE_SANITIZE)
    set(props TIMEOUT 360)
  else()
    set(props TIMEOUT 120)
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  elseif(T_GUI)
    # Windows shown on the shared X server can take the input focus from the
    # key tests, which run meanwhile; widget tests without the lock draw
    # offscreen.
    list(APPEND props ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 PROPERTIES ${props})
endfunction()

# orvane_product_check(Executable) adds a test that fails when a test double
# is part of the product: a source of a product library that is a tests/ file
# or defines a test double's class, or such a class in the app's symbols.
function(orvane_product_check executable)
  if(NOT ORVANE_BUILD_TESTS)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ORVANE_PRODUCT_TARGETS)
  set(lines "")
  foreach(target IN LISTS targets)
    string(APPEND lines "${target}|$<TARGET_PROPERTY:${target},SOURCE_DIR>|$<TARGET_PROPERTY:${target},SOURCES>\n")
  endforeach()
  set(list_file ${CMAKE_BINARY_DIR}/product-sources.txt)
  file(GENERATE OUTPUT ${list_file} CONTENT "${lines}")
  add_test(NAME Product.HoldsNoTestDoubles
    COMMAND ${CMAKE_COMMAND} -DSOURCES_FILE=${list_file} -DPROJECT_DIR=${PROJECT_SOURCE_DIR}
            -DBINARY=$<TARGET_FILE:${executable}> -DNM=${CMAKE_NM} -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoTestDoubles.cmake)
endfunction()
