# Warnings for the project's own targets; third-party headers come in as SYSTEM includes.
add_library(mox_warnings INTERFACE)
target_compile_options(mox_warnings INTERFACE -Wall -Wextra $<$<BOOL:${MOX_WERROR}>:-Werror>)

# Shared libraries must resolve every symbol at link time. Not under clang's sanitizers: their
# runtime is linked into the executable only, so the libraries' references to it stay open.
set(MOX_NO_UNDEFINED_LINK_FLAG "-Wl,--no-undefined")
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(MOX_NO_UNDEFINED_LINK_FLAG "")
endif()

# clang's UBSan stops in outside headers whose undefined behaviour we cannot mend; the list names
# them. gcc takes no such list; its UBSan does not stop on these cases.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*undefined")
  add_compile_options("-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignorelist.txt")
endif()
