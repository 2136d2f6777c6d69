# Writes the package's copyright file: the app's rights notice, then each
# acknowledgement of the About window (name, address, licence) as text.
# Arguments: ACKNOWLEDGEMENTS (the JSON resource), RIGHTS, OUTPUT.
file(READ "${ACKNOWLEDGEMENTS}" json)
string(JSON count LENGTH "${json}")
set(text "Orvane\n${RIGHTS}\n\nOrvane uses the following software, each under its own licence.\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" ${i} name)
  string(JSON link GET "${json}" ${i} link)
  string(JSON license GET "${json}" ${i} license)
  string(APPEND text "\n${name} (${link})\n\n${license}\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
