# Parsing the standard library is most of the compile time of a typical core unit, so the core's
# 460 units parse these headers once (a cold build compiles every unit, and CI builds the core four
# times). The codecs and the test programs do not use it: with GCC 12 at -O2 a precompiled standard
# library changes inlining enough to raise false -Warray-bounds errors in string concatenations.
# Only headers nearly every unit includes belong here: every unit of the target reads them.
set(MOX_PCH_STANDARD_HEADERS
    <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory>
    <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <unordered_map> <utility>
    <vector>)

# mox_precompile_standard_headers(<target> [<more headers>...])
function(mox_precompile_standard_headers target)
  target_precompile_headers(${target} PRIVATE ${MOX_PCH_STANDARD_HEADERS} ${ARGN})
endfunction()
