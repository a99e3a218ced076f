# The install: the core with its SONAME links, the public and extension headers, the plug-ins in
# one folder, the example host, the CMake package (Mox::core, Mox_PLUGIN_DIR) and the docs.
# Tests, benchmarks and the test support are never installed.
include(CMakePackageConfigHelpers)

install(TARGETS com.vorn.mox.core EXPORT MoxTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/core/include/mox ${PROJECT_SOURCE_DIR}/core/include/moxx
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
# The header of the raster image classes the codecs plug-in exports.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/codecs/include/vask DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS com.vorn.mox.codecs com.vorn.mox.adaptors LIBRARY DESTINATION ${MOX_INSTALL_PLUGINDIR})
install(TARGETS mox_example_host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB MOX_DOC_PAGES ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${MOX_DOC_PAGES}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT MoxTargets NAMESPACE Mox:: DESTINATION ${MOX_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MoxConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/package/MoxConfig.cmake
                              INSTALL_DESTINATION ${MOX_INSTALL_CMAKEDIR}
                              PATH_VARS MOX_INSTALL_PLUGINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/MoxConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/MoxConfig.cmake ${PROJECT_BINARY_DIR}/package/MoxConfigVersion.cmake
        DESTINATION ${MOX_INSTALL_CMAKEDIR})
