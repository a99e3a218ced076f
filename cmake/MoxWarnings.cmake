# Warnings for the project's own targets; third-party headers come in as SYSTEM includes.
add_library(mox_warnings INTERFACE)
target_compile_options(mox_warnings INTERFACE -Wall -Wextra $<$<BOOL:${MOX_WERROR}>:-Werror>)

# Shared libraries must resolve every symbol at link time. Not under clang's sanitizers: their
# runtime is linked into the executable only, so the libraries' references to it stay open.
set(MOX_NO_UNDEFINED_LINK_FLAG "-Wl,--no-undefined")
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(MOX_NO_UNDEFINED_LINK_FLAG "")
endif()
