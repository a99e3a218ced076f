# The README's embedding example (its one ```cpp block) is the consumer's main.cpp, byte for byte,
# so the example that the install test builds and runs is the one a reader copies.
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "```cpp\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no ```cpp block")
endif()
math(EXPR start "${start} + 7")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "\n```" end)
math(EXPR end "${end} + 1")
string(SUBSTRING "${rest}" 0 ${end} block)
file(READ ${SOURCE_DIR}/examples/host/tests/consumer/main.cpp example)
if(NOT block STREQUAL example)
  file(WRITE ${WORK}/readme-block.cpp "${block}")
  message(FATAL_ERROR "README.md's embedding example differs from examples/host/tests/consumer/main.cpp "
                      "(the README's block is in ${WORK}/readme-block.cpp)")
endif()
