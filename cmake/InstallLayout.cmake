# Where the install puts the app's pieces. The helper lives in the app's own
# folder of executables; the app finds it by a path relative to its own
# executable, so the installed tree works under any prefix. The build tree
# keeps the same relative place. libViewTweaks serves this app alone: it lives
# in the app's own library folder, which the app's run path names relative to
# the app.
include(GNUInstallDirs)
set(ORVANE_SERVICES_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/orvane)
set(ORVANE_PRIVATE_LIB_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/orvane)

# The path from the installed app's folder to an install folder.
function(orvane_path_from_app folder out)
  cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE full)
  file(RELATIVE_PATH relative ${CMAKE_INSTALL_FULL_BINDIR} ${full})
  set(${out} ${relative} PARENT_SCOPE)
endfunction()
orvane_path_from_app(${ORVANE_SERVICES_INSTALL_DIR} ORVANE_SERVICES_FROM_APP)
orvane_path_from_app(${ORVANE_PRIVATE_LIB_INSTALL_DIR} ORVANE_PRIVATE_LIB_FROM_APP)
