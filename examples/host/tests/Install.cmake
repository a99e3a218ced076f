# Installs the build into a fresh prefix, moves the prefix elsewhere, and checks that it stands on
# its own: no installed binary or text file names the build or source tree, a separate host project
# builds against the prefix alone with find_package(Mox), writes the sample building from a rule
# package as GLB and reports a broken rule, and the installed example host writes the sample
# building as OBJ while loading nothing from the build tree. BUILD: the build tree; SOURCE_DIR; SAMPLES; CXX, CXX_FLAGS, EXE_LINKER_FLAGS: the
# build's compiler and flags (a sanitizer build needs them in the host too); VERSION: the core's.
# A failed run leaves its temporary folder for inspection.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/AssimpInfo.cmake)
find_program(READELF readelf REQUIRED)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' exited with ${rc}:\n${out}\n${err}")
  endif()
  set(run_OUT "${out}" PARENT_SCOPE)
  set(run_ERR "${err}" PARENT_SCOPE)
endfunction()

# Outside the build and source trees, so that any path of theirs found later is a leak.
run(mktemp -d -t mox-install-XXXXXX)
string(STRIP "${run_OUT}" WORK)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/staged)
file(RENAME ${WORK}/staged ${WORK}/prefix)
set(prefix ${WORK}/prefix)

foreach(expected lib/libcom.vorn.mox.core.so lib/mox/plugins/com.vorn.mox.codecs.so
                 lib/mox/plugins/com.vorn.mox.adaptors.so bin/mox_example_host include/mox/Generate.h
                 include/moxx/Encoder.h lib/cmake/Mox/MoxConfig.cmake lib/cmake/Mox/MoxConfigVersion.cmake
                 share/doc/mox/README.md share/doc/mox/architecture.md share/doc/mox/host-guide.md)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "the install lacks ${expected}")
  endif()
endforeach()
file(GLOB_RECURSE stray RELATIVE ${prefix} ${prefix}/*test* ${prefix}/*bench* ${prefix}/include/*.cpp)
if(stray)
  message(FATAL_ERROR "the install holds test, benchmark or source files: ${stray}")
endif()

# Hosts see no dependency of the runtime: the headers include the standard library and each other.
file(GLOB_RECURSE headers ${prefix}/include/*.h)
foreach(header ${headers})
  file(STRINGS ${header} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]+(<[a-z_]+>|\"mox/[A-Za-z]+\\.h\"|\"moxx/[A-Za-z]+\\.h\")")
      message(FATAL_ERROR "${header} includes more than the standard library and the runtime's headers: ${line}")
    endif()
  endforeach()
endforeach()

# The core's SONAME carries the major version; the versioned file and both links are there.
run(${READELF} -d ${prefix}/lib/libcom.vorn.mox.core.so)
if(NOT run_OUT MATCHES "\\(SONAME\\)[^\n]*\\[libcom\\.vorn\\.mox\\.core\\.so\\.2\\]")
  message(FATAL_ERROR "the core's SONAME is not libcom.vorn.mox.core.so.2:\n${run_OUT}")
endif()

set(forbidden ${BUILD} ${SOURCE_DIR} ${WORK}/staged)
file(GLOB_RECURSE installed LIST_DIRECTORIES false ${prefix}/*)
foreach(file ${installed})
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} head LIMIT 4 HEX)
  if(head STREQUAL "7f454c46")
    run(${READELF} -d ${file})
    set(text "${run_OUT}")
    if(file MATCHES "/plugins/")
      set(runpath "\\$ORIGIN/\\.\\./\\.\\.")
    elseif(file MATCHES "/bin/")
      set(runpath "\\$ORIGIN/\\.\\./lib")
    else()
      set(runpath "")
    endif()
    if(runpath AND NOT text MATCHES "\\(RUNPATH\\)[^\n]*\\[${runpath}(:|\\])")
      message(FATAL_ERROR "${file} lacks the RUNPATH ${runpath}:\n${text}")
    endif()
  else()
    file(READ ${file} text)
  endif()
  foreach(path ${forbidden})
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${path}")
    endif()
  endforeach()
endforeach()

# A separate project against the prefix alone.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/host/tests/consumer -B ${WORK}/consumer -G Ninja
    -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
file(STRINGS ${WORK}/consumer/CMakeCache.txt found REGEX "^Mox_DIR:")
if(NOT found STREQUAL "Mox_DIR:PATH=${prefix}/lib/cmake/Mox")
  message(FATAL_ERROR "the consumer found the package elsewhere: ${found}")
endif()
run(${CMAKE_COMMAND} --build ${WORK}/consumer)
# The consumer is the README's embedding example: the sample rule in a rule package gives a GLB
# of the L's 20 triangles; the rule cut short is a generate error under "Ok." that the consumer
# counts, prints and exits on with 3.
foreach(kind good broken)
  file(MAKE_DIRECTORY ${WORK}/${kind}/rules ${WORK}/consumer-${kind})
  if(kind STREQUAL "good")
    file(COPY ${SAMPLES}/building.lbc DESTINATION ${WORK}/${kind}/rules)
  else()
    execute_process(COMMAND head -c 200 ${SAMPLES}/building.lbc OUTPUT_FILE ${WORK}/${kind}/rules/building.lbc)
  endif()
  run(${CMAKE_COMMAND} -E chdir ${WORK}/${kind} ${CMAKE_COMMAND} -E tar cf ${WORK}/${kind}.lmp --format=zip rules)
endforeach()
# Paths beyond ASCII reach the library through its own UTF-8 conversion.
file(RENAME ${WORK}/good.lmp "${WORK}/straße.lmp")
file(RENAME ${WORK}/consumer-good "${WORK}/ausgabe-ü")
run(${WORK}/consumer/mox_consumer "${WORK}/straße.lmp" rules/building.lbc Lot "${WORK}/ausgabe-ü")
if(NOT run_OUT STREQUAL "generate: Ok, 0 generate errors\n")
  message(FATAL_ERROR "the consumer printed '${run_OUT}' '${run_ERR}'")
endif()
file(GLOB consumer_models "${WORK}/ausgabe-ü/*.glb")
if(NOT consumer_models MATCHES "^[^;]+$")
  message(FATAL_ERROR "the consumer wrote not one GLB file but '${consumer_models}'")
endif()
assimp_info(${consumer_models} consumer)
if(NOT consumer_FACES EQUAL 20)
  message(FATAL_ERROR "assimp reads ${consumer_FACES} triangles from the consumer's model, not 20")
endif()
execute_process(COMMAND ${WORK}/consumer/mox_consumer ${WORK}/broken.lmp rules/building.lbc Lot ${WORK}/consumer-broken
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 3 OR NOT out STREQUAL "generate: Ok, 1 generate errors\n"
   OR NOT err MATCHES "generate error: [^\n]*Reading LBC failed: unexpected end of data")
  message(FATAL_ERROR "the consumer on a broken rule exited with ${rc}:\n${out}${err}")
endif()

# The installed host from the moved prefix, with the dynamic loader reporting every file it starts.
set(ENV{LD_DEBUG} files)
run(${prefix}/bin/mox_example_host --rule ${SAMPLES}/building.lbc --footprint "0,0 0,20 10,20 10,10 20,10 20,0"
    --out ${WORK}/host-out)
unset(ENV{LD_DEBUG})
string(REGEX MATCHALL "calling init: [^\n]+" inits "${run_ERR}")
set(loaded "")
foreach(line ${inits})
  string(REGEX REPLACE "^calling init: " "" path "${line}")
  file(REAL_PATH ${path} path)
  list(APPEND loaded ${path})
endforeach()
file(REAL_PATH ${prefix} real_prefix)
foreach(library lib/libcom.vorn.mox.core.so.${VERSION} lib/mox/plugins/com.vorn.mox.codecs.so
                lib/mox/plugins/com.vorn.mox.adaptors.so)
  if(NOT "${real_prefix}/${library}" IN_LIST loaded)
    message(FATAL_ERROR "the installed host did not load ${library} of the prefix:\n${loaded}")
  endif()
endforeach()
foreach(path ${BUILD} ${SOURCE_DIR})
  string(FIND "${loaded}" "${path}/" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the installed host loaded a file of ${path}:\n${loaded}")
  endif()
endforeach()
file(GLOB host_objs ${WORK}/host-out/*.obj)
assimp_info(${host_objs} host)
if(NOT host_FACES EQUAL 8)
  message(FATAL_ERROR "assimp reads ${host_FACES} faces from the installed host's model, not 8")
endif()
file(REMOVE_RECURSE ${WORK})
