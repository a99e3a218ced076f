#pragma once

#include "common/atlas/TextureAtlasPacking.h"
#include "mox/AttributeMap.h"
#include "moxx/MOXUtils.h"

#include <array>
#include <string>

namespace common {

// a, the separator, b: "512x256", "0,64".
std::wstring formatPair(std::uint32_t a, std::uint32_t b, wchar_t separator);

namespace TextureAtlas {

using ReportBuilder = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

// One report per atlas texture that exists: its type and size, then the source texture of a
// single-texture atlas, or the count and one column array per report column.
std::array<ReportBuilder, TYPE_COUNT> createReports(const AtlasTextures& atlas);

} // namespace TextureAtlas
} // namespace common
