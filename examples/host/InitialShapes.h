#pragma once

// Initial shapes of the host: a footprint polygon or the geometry of an OBJ file, with the rule
// file, start rule, seed and attributes of the run.

#include "Footprints.h"
#include "Library.h"

#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/InitialShape.h"
#include "mox/ResolveMap.h"

#include <string>

namespace host {

struct ShapeSettings {
    std::wstring ruleKey;
    std::wstring startRule;
    std::int32_t seed = 0;
    const mox::AttributeMap* attributes = nullptr; // kept alive by the caller
    const mox::ResolveMap* resolveMap = nullptr;   // kept alive by the caller
};

// Throws LibraryError when the library refuses the geometry or the settings.
Owned<const mox::InitialShape> makeFootprintShape(const Footprint& footprint, const std::wstring& name,
                                                  const ShapeSettings& settings);

// The geometry of an OBJ file, read by the library's decoders through a resolve map that holds
// the file over the rule's map. The map must outlive the shape: it is handed back in objMap.
Owned<const mox::InitialShape> makeOBJShape(const std::string& objPath, const ShapeSettings& settings,
                                            mox::Cache* cache, Owned<const mox::ResolveMap>& objMap);

} // namespace host
