# orvane_link_closure(<target> <out-var>): every target and library that
# <target> links, directly or through the targets it links.
function(orvane_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue name)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" name "${name}")
    if(name MATCHES "^\\$<" OR name IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${name})
    if(NOT TARGET ${name})
      continue()
    endif()
    get_target_property(type ${name} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property ${properties})
      get_target_property(libraries ${name} ${property})
      if(libraries)
        list(APPEND queue ${libraries})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# orvane_forbid_links(<test binary> TARGETS <target>... LIBRARIES <regex>)
# adds the test <binary>.LinksNone: it fails when the binary links one of
# the targets (directly or through another) or loads a shared library whose
# name matches one of the expressions. Call it once every target exists.
function(orvane_forbid_links binary)
  cmake_parse_arguments(F "" "" "TARGETS;LIBRARIES" ${ARGN})
  orvane_link_closure(${binary} closure)
  orvane_add_links_test(${binary}.LinksNone $<TARGET_FILE:${binary}> "${closure}" TARGETS ${F_TARGETS}
                        LIBRARIES ${F_LIBRARIES})
endfunction()

# orvane_add_links_test(<test> <binary file> <closure> TARGETS ... LIBRARIES ...
# [OBJDUMP <objdump>]): the test that runs cmake/CheckLinks.cmake.
function(orvane_add_links_test name binary closure)
  cmake_parse_arguments(F "" "OBJDUMP" "TARGETS;LIBRARIES" ${ARGN})
  string(REPLACE ";" "," closure "${closure}")
  string(REPLACE ";" "," targets "${F_TARGETS}")
  string(REPLACE ";" "|" libraries "${F_LIBRARIES}")
  set(objdump "")
  if(F_OBJDUMP)
    set(objdump -DOBJDUMP=${F_OBJDUMP})
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DBINARY=${binary} "-DLINKED=${closure}" "-DFORBIDDEN_TARGETS=${targets}"
            "-DFORBIDDEN_LIBRARIES=${libraries}" ${objdump} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLinks.cmake)
endfunction()

# What brings a platform backend into a binary: X11 (xcb), the sound server,
# D-Bus, and the key source with its fan-out. The targets, and the sonames
# a binary would name for itself.
set(ORVANE_BACKEND_TARGETS
  PkgConfig::XCB_CORE PkgConfig::XCB_KEYS PkgConfig::XCB_KEYS_HELPER PkgConfig::XCB_SHORTCUTS PkgConfig::XCB_RANDR
  PkgConfig::XCB_SHAPE_XFIXES PkgConfig::XCB_XTEST PkgConfig::XCB_SHAPE_XTEST PkgConfig::XCB_RENDER OrvaneXcb OrvaneXcbKeys
  OrvanePictureFramesX11
  PkgConfig::PULSE OrvaneAudioSystem OrvaneSoundPlayer
  Qt6::DBus OrvaneSessionBus
  OrvaneKeySource Presslane KeyManager)
set(ORVANE_BACKEND_LIBRARIES "libxcb" "libX11" "libpulse" "libQt6DBus" "libdbus-1")

# orvane_library_links_no_backend(<library>...) adds the test
# <library>.LinksNoPlatformBackend for each: it fails when the library's link
# closure holds one of ORVANE_BACKEND_TARGETS, or when a program made of the
# whole library (every object of it, not only what a test happens to use)
# names one of ORVANE_BACKEND_LIBRARIES among its own needs. Qt's own
# libraries load xcb and D-Bus for themselves; those are Qt's business.
function(orvane_library_links_no_backend)
  foreach(library ${ARGN})
    orvane_library_links_none(${library} LinksNoPlatformBackend TARGETS ${ORVANE_BACKEND_TARGETS}
                              LIBRARIES ${ORVANE_BACKEND_LIBRARIES})
  endforeach()
endfunction()

# orvane_library_links_none(<library> <name> TARGETS <target>... LIBRARIES <regex>...)
# adds the test <library>.<name>: the same check on a program made of the
# whole library, against the targets and sonames given.
function(orvane_library_links_none library name)
  cmake_parse_arguments(F "" "" "TARGETS;LIBRARIES" ${ARGN})
  set(probe ${library}LinkProbe)
  add_executable(${probe} ${PROJECT_SOURCE_DIR}/cmake/LinkProbe.cpp)
  target_link_libraries(${probe} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  orvane_link_closure(${library} closure)
  orvane_add_links_test(${library}.${name} $<TARGET_FILE:${probe}> "${closure}" TARGETS ${F_TARGETS}
                        LIBRARIES ${F_LIBRARIES} OBJDUMP ${CMAKE_OBJDUMP})
endfunction()
