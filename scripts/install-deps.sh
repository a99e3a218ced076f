#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Does nothing when all are present.
set -euo pipefail

packages=(
  # toolchain
  g++
  cmake
  ninja-build
  ccache
  # runtime core: logging, locale, threads, file system
  libboost1.74-dev
  libboost-log1.74-dev
  libboost-locale1.74-dev
  libboost-thread1.74-dev
  libboost-filesystem1.74-dev
  libboost-date-time1.74-dev
  libicu-dev
  # URIs: RFC 3986 parsing
  liburiparser-dev
  # resolve-map key search (regular expressions)
  libboost-regex1.74-dev
  # memory stream adaptor (array streams)
  libboost-iostreams1.74-dev
  # triangulator: the GLU polygon tessellator
  libglu1-mesa-dev
  # outside checker of triangulations, closed primitive meshes and polygon booleans in the tests
  # (CGAL, GMP, MPFR)
  libcgal-dev
  libgmp-dev
  libmpfr-dev
  # the adaptors plug-in reads zip archives and rule packages (minizip over zlib); the tests
  # write archives with minizip's writer
  libminizip-dev
  zlib1g-dev
  # tests and benchmarks
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  # outside checkers the tests call
  libxml2-utils
  python3 # also writes the rule tables at build time
  # javap checks the encoding of the assembled rule fixtures
  openjdk-17-jdk-headless
  # URI tests check plain URIs against an independent RFC 3986 parser
  python3-rfc3986
  # package tests compare unpacked files with what unzip extracts
  unzip
  # dump tests check the shape-tree files with Graphviz
  graphviz
  # rotation tests check matrices and Euler angles against scipy's rotations
  python3-scipy
  # value-builtin tests recompute numbers with numpy and check regex splits with Perl's split
  python3-numpy
  perl
  # GDAL: the codecs plug-in registers and releases GDAL's raster drivers
  libgdal-dev
  # codec tests read the OBJ files we write and make OBJ fixtures with assimp's command line
  assimp-utils
  # codec tests read the OBJ/MTL pairs we write with a second, independent reader
  python3-tinyobjloader
  # encode-preparation tests check triangulated footprint areas with shapely
  python3-shapely
  # icon tests check the generated PNG icons
  pngcheck
  # JSON number output streams through RapidJSON's writer
  rapidjson-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
