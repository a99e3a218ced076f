# Runs the example host and checks what it prints: the version record and an attribute map's XML
# document on standard output, and a time-stamped info line on standard error.
execute_process(COMMAND ${HOST} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "example host exited with ${rc}")
endif()
foreach(expected "Terranix Mox Runtime 2\\.4\\.7411" "2021\\.0" "1\\.16\\.14\\.qualifier" "MOX_TC_GCC[0-9]+" "linux" "x86_64"
                 "<\\?xml version=\"1\\.0\" encoding=\"UTF-8\" \\?>\n<attributable>"
                 "<attribute key=\"name\" value=\"Tower &amp; Co\\.\" type=\"str\"/>"
                 "<attribute key=\"heights\" type=\"float_array\"><item>3\\.5</item><item>12\\.0</item></attribute>"
                 "\n</attributable>")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "standard output lacks '${expected}':\n${out}")
  endif()
endforeach()
if(NOT err MATCHES "\\[[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\] \\[info\\] ")
  message(FATAL_ERROR "standard error lacks the info line:\n${err}")
endif()
