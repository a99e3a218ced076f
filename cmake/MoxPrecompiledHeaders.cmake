# Parsing the standard library is most of the compile time of a typical unit of ours, so the
# targets with many units parse these headers once (a cold build compiles every unit, and CI builds
# the tree four times). Only headers nearly every unit includes belong here: a precompiled header is
# read by every unit of its target.
set(MOX_PCH_STANDARD_HEADERS
    <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory>
    <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <unordered_map> <utility>
    <vector>)

# mox_precompile_standard_headers(<target> [<more headers>...])
function(mox_precompile_standard_headers target)
  target_precompile_headers(${target} PRIVATE ${MOX_PCH_STANDARD_HEADERS} ${ARGN})
endfunction()
