cmake_minimum_required(VERSION 3.25)

# cmake -DBINARY=<file> -DLINKED=<a,b,...> -DFORBIDDEN_TARGETS=<a,b,...>
#       -DFORBIDDEN_LIBRARIES=<regex> [-DOBJDUMP=<objdump>] -P CheckLinks.cmake
# Fails when LINKED (the binary's link closure) holds a forbidden target, or
# when the binary loads a shared library matching FORBIDDEN_LIBRARIES (as
# ldd resolves them: the linker drops unused libraries, so the closure is
# the stricter half). With OBJDUMP, only the libraries the binary itself
# names as needed count.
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

# Without forbidden libraries only the targets count.
if(NOT FORBIDDEN_LIBRARIES STREQUAL "")
  if(OBJDUMP)
    # Only the binary's own needs, not those of the libraries it loads.
    execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "objdump failed on ${BINARY}")
    endif()
    string(REGEX MATCHALL "NEEDED[^\n]*" needed "${headers}")
    string(REPLACE ";" "\n" libraries "${needed}")
  else()
    execute_process(COMMAND ldd "${BINARY}" OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "ldd failed on ${BINARY}")
    endif()
  endif()
  string(REGEX MATCHALL "[^\n]*(${FORBIDDEN_LIBRARIES})[^\n]*" loaded "${libraries}")
  if(loaded)
    message(FATAL_ERROR "${BINARY} loads ${loaded}")
  endif()
endif()
message(STATUS "${BINARY} links none of ${FORBIDDEN_TARGETS} and loads nothing matching ${FORBIDDEN_LIBRARIES}")
