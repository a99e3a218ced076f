# CI checks the test programs, it does not time them: at -O1 their code generation is about a quarter
# cheaper than at -O2, while the libraries under test keep the build type's optimisation.
option(MOX_TESTS_AT_O1 "Build the test programs at -O1 in optimised build types" OFF)
add_library(mox_test_program INTERFACE)
if(MOX_TESTS_AT_O1)
  target_compile_options(mox_test_program INTERFACE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  # At -O1 GCC 12 cannot bound the size of a small vector's inline storage when one is moved and
  # warns of a memcpy reading past it; the read is bounded by the element count it does not see.
  target_compile_options(mox_test_program
                         INTERFACE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:RelWithDebInfo,Release>>:-Wno-stringop-overread>)
endif()

# mox_add_test_dir(<name> <folder> <core target>)
# One GoogleTest executable from the folder's sources; every test case becomes its own ctest
# test, since log level, handlers and once-guards are process-wide.
function(mox_add_test_dir name folder core)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE mox_testsupport ${core} GTest::gtest_main mox_warnings mox_test_program)
  # Tests find their scripts and tables by these folders, not by __FILE__, which the compiler cache
  # may shorten to a path relative to the build tree.
  target_compile_definitions(${name} PRIVATE MOX_TEST_SOURCE_DIR="${folder}" MOX_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$<TARGET_FILE_DIR:com.vorn.mox.core>")
  # A test that skips (an outside checker is missing) is reported as skipped, not as passed.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120
                       SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
