cmake_minimum_required(VERSION 3.25)

# cmake -DBINARY=<file> -DLINKED=<a,b,...> -DFORBIDDEN_TARGETS=<a,b,...>
#       -DFORBIDDEN_LIBRARIES=<regex> -P CheckLinks.cmake
# Fails when LINKED (the binary's link closure) holds a forbidden target, or
# when the binary loads a shared library matching FORBIDDEN_LIBRARIES (as
# ldd resolves them: the linker drops unused libraries, so the closure is
# the stricter half).
string(REPLACE "," ";" linked "${LINKED}")
string(REPLACE "," ";" forbidden "${FORBIDDEN_TARGETS}")
set(found "")
foreach(target ${forbidden})
  if(target IN_LIST linked)
    list(APPEND found ${target})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${BINARY} links ${found}")
endif()

execute_process(COMMAND ldd "${BINARY}" OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${BINARY}")
endif()
string(REGEX MATCHALL "[^\n]*(${FORBIDDEN_LIBRARIES})[^\n]*" loaded "${libraries}")
if(loaded)
  message(FATAL_ERROR "${BINARY} loads ${loaded}")
endif()
message(STATUS "${BINARY} links none of ${FORBIDDEN_TARGETS} and loads nothing matching ${FORBIDDEN_LIBRARIES}")
