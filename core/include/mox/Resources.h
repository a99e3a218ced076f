#pragma once

#include "mox/API.h"
#include "mox/Cache.h"
#include "mox/ResolveMap.h"
#include "mox/RuleFileInfo.h"
#include "mox/Status.h"

namespace mox {

// The attributes, rules and annotations of a compiled rule file (resolved through the cache
// under its URI text), as a new object owned by the caller (released with destroy()). Null on
// failure; 34 before start-up and after shutdown.
MOX_CORE_API const RuleFileInfo* createRuleFileInfo(const wchar_t* ruleFileURI, Cache* cache = nullptr,
                                                    Status* status = nullptr);

// The resolve map of a rule package, made by the resolve-map provider that handles its URI. With
// an unpack directory every entry is first copied into a file below it and the map names those
// files. Null on failure (16 for a text that is no valid URI, 1 when no provider handles it or it
// cannot read the package); 34 before start-up and after shutdown.
MOX_CORE_API const ResolveMap* createResolveMap(const wchar_t* rulePackageURI, const wchar_t* unpackDirectory = nullptr,
                                                Status* status = nullptr);

} // namespace mox
