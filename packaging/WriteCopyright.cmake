# Writes the package's copyright file in Debian's machine-readable format:
# Orvane under the GPL, version 3 or later, and, as a comment, each
# acknowledgement of the About window (name, address, licence) for the
# libraries the app links or loads, which the package does not ship. A GPL or
# LGPL named by its SPDX id gets the path of its text on Debian systems.
# Arguments: ACKNOWLEDGEMENTS (the JSON resource), COPYRIGHT (years and
# holder), CONTACT, OUTPUT.

# A field's text as continuation lines: each line indented, empty ones as " .".
function(continuation text out)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

# The sentence naming /usr/share/common-licenses/<file> for the first GPL or
# LGPL SPDX id in a licence text (LGPL-2.1-or-later → LGPL-2.1, GPL-2.0-only →
# GPL-2); empty without one.
function(common_licence licence out)
  set(${out} "" PARENT_SCOPE)
  if(licence MATCHES "(^|[^A-Za-z])(L?GPL)-([0-9]+)\\.([0-9]+)-(only|or-later)")
    set(file "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")
    if(NOT CMAKE_MATCH_4 STREQUAL "0")
      string(APPEND file ".${CMAKE_MATCH_4}")
    endif()
    set(${out} "On Debian systems the full text is in /usr/share/common-licenses/${file}." PARENT_SCOPE)
  endif()
endfunction()

file(READ "${ACKNOWLEDGEMENTS}" json)
string(JSON count LENGTH "${json}")
set(acknowledgements "Orvane uses the following software, each under its own licence; none of it is part of this package.")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" ${i} name)
  string(JSON link GET "${json}" ${i} link)
  string(JSON licence GET "${json}" ${i} license)
  string(STRIP "${licence}" licence)
  common_licence("${licence}" where)
  string(APPEND acknowledgements "\n\n${name} (${link})\n\n${licence}")
  if(where)
    string(APPEND acknowledgements "\n\n${where}")
  endif()
endforeach()
continuation("${acknowledgements}" comment)

set(gpl [=[This program is free software: you can redistribute it and/or modify
it under the terms of the GNU General Public License as published by
the Free Software Foundation, either version 3 of the License, or
(at your option) any later version.

This program is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
GNU General Public License for more details.

On Debian systems the full text of the GNU General Public License,
version 3, is in /usr/share/common-licenses/GPL-3.]=])
continuation("${gpl}" gpl)

file(WRITE "${OUTPUT}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Orvane
Upstream-Contact: ${CONTACT}
Comment:
${comment}

Files: *
Copyright: ${COPYRIGHT}
License: GPL-3+

License: GPL-3+
${gpl}
")
