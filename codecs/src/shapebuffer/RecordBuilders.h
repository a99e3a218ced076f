#pragma once

// The record builders of the ShapeBuffer encoder: prepared geometries (Y-up) become shape
// buffer records (Z-up, every point X = x s, Y = -z s, Z = y s) with the statistics maps of
// "writeLog".

#include "mox/ContentType.h"
#include "moxx/MOXUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
}
namespace moxx {
class Geometry;
class Material;
} // namespace moxx
namespace common::mpr {
class MultiPatchRecord;
}
class TextureEncoderCache;

namespace shapebuffer {

using StatisticsMap = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;

struct Statistics {
    mox::ContentType kind;
    StatisticsMap map;
};

// One record's bytes (empty: nothing to write) and its statistics maps in the order made.
struct RecordOutput {
    std::vector<std::uint8_t> bytes;
    std::vector<Statistics> statistics;
};

using Geometries = std::vector<std::shared_ptr<moxx::Geometry>>;
using MaterialLists = std::vector<std::vector<std::shared_ptr<moxx::Material>>>;

struct BuildSettings {
    double scale = 1.0;
    bool writeLog = false;
};

// The texts' C strings, for the string-array setters of the statistics maps.
std::vector<const wchar_t*> textPointers(const std::vector<std::wstring>& texts);

// Faces of three or more vertices as parts: each mesh's simple triangles in one Triangles part,
// other faces as outer rings followed by their holes as inner rings; one material block per
// kept mesh. StatusException 48 beyond 65535 kept meshes; std::overflow_error for a normal or
// texture coordinate beyond the float range.
RecordOutput buildMultiPatch(const Geometries& geometries, const MaterialLists& materials,
                             TextureEncoderCache& textures, const BuildSettings& settings);
// The material blocks and offsets of a record sized for the materials.
void buildMaterialBlocks(common::mpr::MultiPatchRecord& record,
                         const std::vector<std::shared_ptr<moxx::Material>>& materials, TextureEncoderCache& textures,
                         std::vector<Statistics>* statistics);
// Outer faces and their holes (more than two vertices) as polygon rings, closed.
RecordOutput buildPolygons(const Geometries& geometries, const BuildSettings& settings);
// Two-vertex faces as polyline parts.
RecordOutput buildPolylines(const Geometries& geometries, const BuildSettings& settings);
// One-vertex faces as a point (one) or multipoint (several) record.
RecordOutput buildPoints(const Geometries& geometries, const BuildSettings& settings);

} // namespace shapebuffer
