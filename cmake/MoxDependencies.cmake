# Outside libraries, all from Debian packages (scripts/install-deps.sh).
set(Boost_NO_WARN_NEW_VERSIONS ON)
find_package(Boost 1.74 REQUIRED COMPONENTS log log_setup locale thread filesystem date_time regex
                                         iostreams)
find_package(Threads REQUIRED)
find_package(uriparser 0.9 CONFIG REQUIRED)

# Boost.Log is linked dynamically; its headers must know.
add_library(mox_boost INTERFACE)
target_link_libraries(mox_boost INTERFACE Boost::log Boost::locale Boost::thread Boost::filesystem
                                          Boost::date_time Boost::regex Boost::iostreams
                                          uriparser::uriparser Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(mox_boost INTERFACE BOOST_LOG_DYN_LINK BOOST_ALL_NO_LIB)

# Polygon tessellator of the triangulator; the core links it.
find_path(MOX_GLU_INCLUDE_DIR GL/glu.h REQUIRED)
find_library(MOX_GLU_LIBRARY GLU REQUIRED)
add_library(mox_glu INTERFACE)
target_include_directories(mox_glu SYSTEM INTERFACE ${MOX_GLU_INCLUDE_DIR})
target_link_libraries(mox_glu INTERFACE ${MOX_GLU_LIBRARY})

# CGAL (header-only, with GMP and MPFR): the straight skeleton of the core's src/util/cgal/, and the
# tests' checks of triangulations and closed meshes.
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE TRUE)
find_package(CGAL 5.5 CONFIG REQUIRED)
