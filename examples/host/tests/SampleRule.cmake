# Assembles samples/building.lbca with mox_lbcasm and compares the bytes with samples/building.lbc.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${LBCASM} ${SAMPLES}/building.lbca ${WORK}/building.lbc RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mox_lbcasm failed (${rc}): ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SAMPLES}/building.lbc ${WORK}/building.lbc
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "samples/building.lbc is not the assembly of samples/building.lbca: re-assemble it with "
                      "mox_lbcasm building.lbca building.lbc")
endif()
