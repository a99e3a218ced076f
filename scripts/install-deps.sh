#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and the glTF validator from npm.
# Does nothing when all are present.
set -euo pipefail

packages=(
  # toolchain
  g++
  cmake
  ninja-build
  ccache
  # fuzz targets: clang with its libFuzzer and sanitizer runtimes
  clang
  libclang-rt-dev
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
  # the glTF codec's document model reads and writes JSON with nlohmann-json
  nlohmann-json3-dev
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
  # archive tests load packages that Info-ZIP writes with zip64 central directories
  zip
  # dump tests check the shape-tree files with Graphviz
  graphviz
  # rotation tests check matrices and Euler angles against scipy's rotations
  python3-scipy
  # value-builtin tests recompute numbers with numpy and check regex splits with Perl's split
  python3-numpy
  perl
  # GDAL: the codecs plug-in registers and releases GDAL's raster drivers
  libgdal-dev
  # codec tests read the OBJ and FBX files we write and make OBJ fixtures with assimp's command line
  assimp-utils
  # codec tests read the OBJ/MTL pairs we write with a second, independent reader
  python3-tinyobjloader
  # encode-preparation tests check triangulated footprint areas with shapely
  python3-shapely
  # icon tests check the generated PNG icons
  pngcheck
  # COLLADA decoder: the SAX framework loader (static PIC archives) and tinyxml2 for the
  # texture-reference repair; the build reads the required attributes of the packaged schemas,
  # and the tests validate fixtures against them
  opencollada-dev
  libtinyxml2-dev
  opencollada-tools
  # COLLADA encoder tests read the documents we write with a second, independent reader
  python3-collada
  # texture codecs: DXT compression, the lossless JPEG rewrite; their tests make fixtures with
  # gdal_translate, gdal_create and Pillow and judge output with python3-gdal, gdalinfo and jpegtran
  libnvtt-dev
  libjpeg62-turbo-dev
  gdal-bin
  python3-gdal
  libjpeg-turbo-progs
  python3-pil
  # JSON number output streams through RapidJSON's writer
  rapidjson-dev
)

# glTF tests validate what the codec writes with the Khronos glTF validator, which runs on node;
# the scene layer tests read their packages with loaders.gl, which a test fixture installs with npm.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ ! -e "$(npm root -g)/gltf-validator/package.json" ]; then
  $sudo npm install --global gltf-validator@2.0.0-dev.3.10
fi
