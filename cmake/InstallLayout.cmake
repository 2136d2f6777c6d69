# Where the install puts the app's pieces. The helper lives in the app's own
# folder of executables; the app finds it by a path relative to its own
# executable, so the installed tree works under any prefix. The build tree
# keeps the same relative place.
include(GNUInstallDirs)
set(ORVANE_SERVICES_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/orvane)
cmake_path(ABSOLUTE_PATH ORVANE_SERVICES_INSTALL_DIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
           OUTPUT_VARIABLE orvaneServicesFull)
file(RELATIVE_PATH ORVANE_SERVICES_FROM_APP ${CMAKE_INSTALL_FULL_BINDIR} ${orvaneServicesFull})
