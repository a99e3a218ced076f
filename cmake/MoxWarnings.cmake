# Warnings for the project's own targets; third-party headers come in as SYSTEM includes.
add_library(mox_warnings INTERFACE)
target_compile_options(mox_warnings INTERFACE -Wall -Wextra $<$<BOOL:${MOX_WERROR}>:-Werror>)

# Shared libraries must resolve every symbol at link time.
set(MOX_NO_UNDEFINED_LINK_FLAG "-Wl,--no-undefined")
