# Where an install puts each part, and the relative RUNPATHs that keep an installed prefix
# relocatable: the host finds the core from bin/, the plug-ins from lib/mox/plugins/.
include(GNUInstallDirs)
set(MOX_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/mox/plugins)
set(MOX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Mox)
file(RELATIVE_PATH MOX_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH MOX_PLUGINS_TO_LIB /${MOX_INSTALL_PLUGINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH MOX_BIN_TO_PLUGINS /${CMAKE_INSTALL_BINDIR} /${MOX_INSTALL_PLUGINDIR})
foreach(var MOX_BIN_TO_LIB MOX_PLUGINS_TO_LIB MOX_BIN_TO_PLUGINS)
  string(REGEX REPLACE "/$" "" ${var} "${${var}}")
endforeach()
