#pragma once

#include "moxx/Decoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class GeometryBuilder;
class Material;
} // namespace moxx
namespace common::mpr {
class MultiPatchRecord;
}

// Reads a shape buffer's multipatch record (base types 54 and 32) into one Y-up mesh
// "mesh_from_multipatch" with faces and holes from its parts, normals, texture coordinates and
// one material per material block; embedded textures are fetched under the anchored keys
// "img0", "img1", ... that the shape buffer's resolve-map provider announces.
class ShapeBufferDecoder final : public moxx::GeometryDecoder {
public:
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;

    static void meshFromMultiPatch(mox::Cache* cache, const std::wstring& key, const moxx::ResolveMap* resolveMap,
                                   const common::mpr::MultiPatchRecord& record, moxx::GeometryBuilder& geometry,
                                   std::wstring& warnings);
    static void materialsFromMultiPatch(mox::Cache* cache, const std::wstring& key, const moxx::ResolveMap* resolveMap,
                                        const common::mpr::MultiPatchRecord& record,
                                        std::vector<std::shared_ptr<moxx::Material>>& materials,
                                        std::wstring& warnings);
};
