# Fails when a test double is part of the product. Run by the test
# Product.HoldsNoTestDoubles with
#   SOURCES_FILE  lines "target|source dir|source;source;..." of every product library
#   PROJECT_DIR   the source tree
#   BINARY, NM    the app and the nm that reads its symbols
#
# A test double is a class named as one (Fake…, Recording…, InMemory…, …).
# Test doubles live in tests/ folders and their test-support libraries.

cmake_minimum_required(VERSION 3.25)

set(double_name "(Fake|Recording|Stub|Mock|Spy|Dummy|InMemory|Memory|Manual|Named)[A-Z][A-Za-z0-9_]*")
# What the product itself uses under such a name:
#  - InMemoryAudioSystem: the devices the app keeps while no audio server is reachable.
set(product_own InMemoryAudioSystem)

set(problems "")

# Notes the test double `name`, found where `where` says, unless the product owns it.
function(note_double name where)
  if(NOT name IN_LIST product_own)
    list(APPEND problems "${where} ${name}")
    set(problems "${problems}" PARENT_SCOPE)
  endif()
endfunction()

file(STRINGS "${SOURCES_FILE}" lines)
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 target)
  list(GET fields 1 dir)
  list(LENGTH fields count)
  if(count LESS 3)
    continue()
  endif()
  list(SUBLIST fields 2 -1 sources)
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    # Generated files (moc, rcc) are made from sources checked here.
    if(NOT source MATCHES "^${PROJECT_DIR}/" OR NOT EXISTS "${source}")
      continue()
    endif()
    file(RELATIVE_PATH shown "${PROJECT_DIR}" "${source}")
    if(shown MATCHES "(^|/)tests/")
      list(APPEND problems "${target}: ${shown} is a test file")
      continue()
    endif()
    file(STRINGS "${source}" declarations REGEX "(class|struct)[ \t]+${double_name}")
    foreach(declaration IN LISTS declarations)
      string(REGEX MATCH "(class|struct)[ \t]+(${double_name})" found "${declaration}")
      string(REGEX REPLACE "^(class|struct)[ \t]+" "" name "${found}")
      note_double("${name}" "${target}: ${shown} defines")
    endforeach()
  endforeach()
endforeach()

# What the sources don't show (a header nobody listed) the app's symbols do.
execute_process(COMMAND "${NM}" -C --defined-only "${BINARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${BINARY}")
endif()
string(REGEX MATCHALL "orvane::([a-z() ]+::)?${double_name}" used "${symbols}")
list(REMOVE_DUPLICATES used)
foreach(symbol IN LISTS used)
  string(REGEX REPLACE "^.*::" "" name "${symbol}")
  note_double("${name}" "the app holds")
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Test doubles in the product:\n  ${text}")
endif()
message(STATUS "No test doubles in the product's libraries or in the app")
