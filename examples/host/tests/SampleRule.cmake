# Assembles each sample's text form (samples/<name>.lbca) with mox_lbcasm and compares the bytes
# with the committed samples/<name>.lbc.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(name building facade)
  execute_process(COMMAND ${LBCASM} ${SAMPLES}/${name}.lbca ${WORK}/${name}.lbc RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mox_lbcasm failed on ${name}.lbca (${rc}): ${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SAMPLES}/${name}.lbc ${WORK}/${name}.lbc
                  RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "samples/${name}.lbc is not the assembly of samples/${name}.lbca: re-assemble it with "
                        "mox_lbcasm ${name}.lbca ${name}.lbc")
  endif()
endforeach()
