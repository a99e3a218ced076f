# Copies the loaders.gl reader (package.json, package-lock.json, read_slpk.mjs) from SOURCE into
# DEST and installs its packages there with "npm ci": an ES module finds packages only in the
# node_modules folders above its own. Outside CI a failed install leaves npm's last line in
# DEST/npm-failure.txt for the tests to skip with; with CI=true it fails the fixture.
cmake_minimum_required(VERSION 3.25)
file(REMOVE ${DEST}/npm-failure.txt)
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json ${SOURCE}/read_slpk.mjs DESTINATION ${DEST})
find_program(NPM npm)
if(NPM)
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${DEST} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
  set(rc 1)
  set(err "npm not found")
endif()
if(rc EQUAL 0)
  file(REMOVE ${DEST}/npm-failure.txt)
  return()
endif()
string(STRIP "${out}${err}" text)
string(REGEX REPLACE ".*\n" "" last "${text}")
if("$ENV{CI}" STREQUAL "true")
  message(FATAL_ERROR "npm ci of the loaders.gl reader failed: ${text}")
endif()
file(WRITE ${DEST}/npm-failure.txt "${last}")
