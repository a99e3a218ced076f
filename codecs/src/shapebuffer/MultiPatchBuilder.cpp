/*
 * Builds one multipatch record from the meshes of a feature in two passes. The first pass counts
 * parts, points and texture points, which size the record; the second writes them through
 * RecordFiller and must take the same decisions face by face. Each kept mesh brings one material
 * block at its own index, one part for its simple triangles together and one part per other face
 * or hole. Points turn from Y up to Z up on the way, and the corner order is reversed. The
 * finished record is written into the output bytes at the end.
 */
#include "mox/AttributeMap.h"
#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "shapebuffer/JPEGEncoderCache.h"
#include "shapebuffer/MultiPatchRecord.h"
#include "shapebuffer/RecordBuilders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace mpr = common::mpr;

namespace shapebuffer {

namespace {

// With at most 65535 kept meshes the highest index is 65534, which fits the 16 bits that m << 16
// leaves it.
constexpr std::size_t MAX_MATERIALS_PER_RECORD = 65535;

// The position in the kept list is also the material index. The material may be null, and the mesh
// pointer keeps alive what MeshFaces refers to.
struct KeptMesh {
    std::shared_ptr<moxx::Mesh> mesh;
    std::shared_ptr<moxx::Material> material;
};

// Used for normals and texture coordinates; positions stay double. Infinity throws, while a NaN
// fails both comparisons and goes through as NaN.
float checkedFloat(double value) {
    constexpr double limit = std::numeric_limits<float>::max();
    if (value < -limit || value > limit)
        throw std::overflow_error("ShapeBuffer encoder: value beyond the float range: " + std::to_string(value));
    return static_cast<float>(value);
}

// A mesh's face lists, read once: the mesh's accessors are calls into the core library.
struct MeshFaces {
    explicit MeshFaces(const moxx::Mesh& mesh)
        : mesh(mesh), vertexCounts(mesh.getFaceVertexCounts()), holeCounts(mesh.getFaceHolesCounts()),
          normalCounts(mesh.getFaceVertexNormalCounts()), vertices(mesh.getVertexCoords()),
          normals(mesh.getVertexNormalsCoords()) {
        // Only the first UV set is read; without one both pointers stay null and the UV tests
        // answer false.
        if (mesh.getUVSetsCount() > 0) {
            uvCounts = &mesh.getFaceUVCounts(0);
            uvs = &mesh.getUVCoords(0);
        }
    }

    std::size_t faceCount() const { return vertexCounts.size(); }
    // Three corners, not a hole of another face and without holes itself. Such faces can share one
    // part; the rest need rings.
    bool isSimpleTriangle(std::size_t face) const {
        return vertexCounts[face] == 3 && mesh.getFaceEncirclingFace(face) == -1 && holeCounts[face] == 0;
    }
    bool faceHasUVs(std::size_t face) const { return uvCounts != nullptr && (*uvCounts)[face] != 0 && !uvs->empty(); }
    std::uint32_t uvCount(std::size_t face) const { return (*uvCounts)[face]; }
    // Decides for the whole mesh. Its simple triangles share one part with one texture start, so
    // either they all write texture points or none does. One face with three UV indices is enough
    // for yes, and triangles without their own then get 0, 0.
    bool triangleUVs() const {
        if (uvCounts == nullptr)
            return false;
        const auto end = uvCounts->begin() + static_cast<std::ptrdiff_t>(std::min(uvCounts->size(), faceCount()));
        return std::find(uvCounts->begin(), end, 3u) != end;
    }

    const moxx::Mesh& mesh;
    const std::vector<std::uint32_t>& vertexCounts;
    const std::vector<std::uint32_t>& holeCounts;
    const std::vector<std::uint32_t>& normalCounts;
    const std::vector<double>& vertices;
    const std::vector<double>& normals;
    const std::vector<std::uint32_t>* uvCounts = nullptr; // null without UV sets
    const std::vector<double>* uvs = nullptr;
};

// Fills the record point by point, growing the box and the Z range.
class RecordFiller {
public:
    // Holds the record by reference, and the two cursors at and texAt only move forward, so parts
    // must be written in their final order.
    RecordFiller(mpr::MultiPatchRecord& record, double scale) : r(record), scale(scale) {}

    void point(const MeshFaces& mesh, std::uint32_t vertex, const std::uint32_t* normalIndex) {
        // Checked before the first write, because the indexed writes below check nothing. It trips
        // when the filling pass takes a face differently from the counting pass.
        if (at >= r.pointsZ.size())
            throw std::logic_error("ShapeBuffer encoder: more points than counted");
        const auto& v = mesh.vertices;
        // A quarter turn about X: vertex (1, 2, 3) goes out as (1, -3, 2). Normals take the same
        // turn below, or they would no longer fit their faces.
        double X = v[3 * vertex], Y = -v[3 * vertex + 2], Z = v[3 * vertex + 1];
        // Scales the position before the box and Z range see it; normals keep their length.
        if (scale != 1.0) {
            X *= scale;
            Y *= scale;
            Z *= scale;
        }
        r.points[2 * at] = X;
        r.points[2 * at + 1] = Y;
        r.pointsZ[at] = Z;
        r.box[0] = std::min(r.box[0], X);
        r.box[1] = std::min(r.box[1], Y);
        r.box[2] = std::max(r.box[2], X);
        r.box[3] = std::max(r.box[3], Y);
        r.minZ = std::min(r.minZ, Z);
        r.maxZ = std::max(r.maxZ, Z);
        const auto& n = mesh.normals;
        // The last of the three components must lie inside the list. A missing or out-of-range
        // normal leaves the slot as the record was constructed.
        if (normalIndex != nullptr && 3 * std::size_t{*normalIndex} + 2 < n.size()) {
            const std::size_t k = 3 * std::size_t{*normalIndex};
            r.normals[3 * at] = checkedFloat(n[k]);
            r.normals[3 * at + 1] = checkedFloat(-n[k + 2]);
            r.normals[3 * at + 2] = checkedFloat(n[k + 1]);
        }
        ++at;
    }

    void uv(const MeshFaces& mesh, const std::uint32_t* uvIndex) {
        if (2 * texAt + 1 >= r.texCoords.size())
            throw std::logic_error("ShapeBuffer encoder: more texture points than counted");
        // A missing or out-of-range index still takes a slot, filled with 0, 0, so the texture
        // points keep step with the count. The null test also keeps mesh.uvs untouched for a mesh
        // without UV sets.
        float u = 0.0f, v = 0.0f;
        if (uvIndex != nullptr) {
            const auto& uvs = *mesh.uvs;
            if (2 * std::size_t{*uvIndex} + 1 < uvs.size()) {
                u = checkedFloat(uvs[2 * std::size_t{*uvIndex}]);
                v = checkedFloat(uvs[2 * std::size_t{*uvIndex} + 1]);
            }
        }
        r.texCoords[2 * texAt] = u;
        r.texCoords[2 * texAt + 1] = v;
        ++texAt;
    }

    // The closing copy of the ring's first point (box and range unchanged).
    void repeat(std::size_t first, std::size_t firstTex, bool withUV) {
        // Both limits are tested before anything is written, since the point and its texture point
        // are added together.
        if (at >= r.pointsZ.size() || (withUV && 2 * texAt + 1 >= r.texCoords.size()))
            throw std::logic_error("ShapeBuffer encoder: more points than counted");
        r.points[2 * at] = r.points[2 * first];
        r.points[2 * at + 1] = r.points[2 * first + 1];
        r.pointsZ[at] = r.pointsZ[first];
        for (int c = 0; c < 3; ++c)
            r.normals[3 * at + c] = r.normals[3 * first + c];
        ++at;
        if (withUV) {
            r.texCoords[2 * texAt] = r.texCoords[2 * firstTex];
            r.texCoords[2 * texAt + 1] = r.texCoords[2 * firstTex + 1];
            ++texAt;
        }
    }

    mpr::MultiPatchRecord& r;
    const double scale;
    std::size_t at = 0;
    std::size_t texAt = 0;
};

// Called with the same part number for each simple triangle of a mesh. The first call finds the
// descriptor unset and records where the part starts; later calls just append their points.
void appendTriangle(RecordFiller& fill, const MeshFaces& mesh, std::size_t face, std::size_t part, std::uint32_t m,
                    bool withUV) {
    mpr::MultiPatchRecord& r = fill.r;
    if (part >= r.parts.size())
        throw std::logic_error("ShapeBuffer encoder: more parts than counted");
    if (r.partDesc[part] == mpr::PART_UNSET) {
        r.parts[part] = static_cast<std::int32_t>(fill.at);
        // The material index takes the upper half and the part type the lower: index 2 gives
        // 131072 with the type in its low bits.
        r.partDesc[part] = static_cast<std::int32_t>(m << 16 | mpr::TRIANGLES);
        // A part that writes no texture points still gets a start here, equal to that of the next
        // part that does.
        if (r.numTex > 0)
            r.texParts[part] = static_cast<std::int32_t>(fill.texAt);
    }
    const std::uint32_t* vertices = mesh.mesh.getFaceVertexIndices(face);
    // Normals and UVs are taken corner by corner, so an index list of another length than the
    // corners is ignored.
    const std::uint32_t* normals = mesh.normalCounts[face] == 3 ? mesh.mesh.getFaceVertexNormalIndices(face) : nullptr;
    const std::uint32_t* uvs =
        mesh.faceHasUVs(face) && mesh.uvCount(face) == 3 ? mesh.mesh.getFaceUVIndices(face, 0) : nullptr;
    // Corners go out as V2, V1, V0. The axis turn keeps the winding, so this loop is what reverses
    // it.
    for (int k = 2; k >= 0; --k) {
        fill.point(mesh, vertices[k], normals != nullptr ? normals + k : nullptr);
        if (withUV)
            fill.uv(mesh, uvs != nullptr ? uvs + k : nullptr);
    }
}

// Ring corner j of n: V0 ... V(n-1) go out as V1, V0, V(n-1), ..., V2 (V1 again closes the ring).
std::size_t ringCorner(std::size_t j, std::size_t n) {
    // For n = 4 the corners are 1, 0, 3, 2. Adding n + 1 first keeps the unsigned difference above
    // zero for j < n.
    return (n + 1 - j) % n;
}

// Writes one face as a part of its own, n corners and a closing copy. That makes the n + 1 points
// the counting pass allowed for it.
void appendRing(RecordFiller& fill, const MeshFaces& mesh, std::size_t face, std::size_t part, std::uint32_t m,
                std::int32_t type) {
    mpr::MultiPatchRecord& r = fill.r;
    if (part >= r.parts.size())
        throw std::logic_error("ShapeBuffer encoder: more parts than counted");
    r.parts[part] = static_cast<std::int32_t>(fill.at);
    r.partDesc[part] = static_cast<std::int32_t>(m << 16 | (static_cast<std::uint32_t>(type) & 0xFu));
    if (r.numTex > 0)
        r.texParts[part] = static_cast<std::int32_t>(fill.texAt);
    const std::size_t n = mesh.vertexCounts[face];
    const std::uint32_t* vertices = mesh.mesh.getFaceVertexIndices(face);
    const std::uint32_t* normals = mesh.normalCounts[face] == n ? mesh.mesh.getFaceVertexNormalIndices(face) : nullptr;
    // Decided per face here, unlike triangles, because a ring does not share its part. If the UV
    // count differs from n, the ring still writes texture points, as 0, 0.
    const bool withUV = mesh.faceHasUVs(face);
    const std::uint32_t* uvs = withUV && mesh.uvCount(face) == n ? mesh.mesh.getFaceUVIndices(face, 0) : nullptr;
    // Remembered before the loop moves the cursors, so that repeat can find the ring's first point
    // again.
    const std::size_t first = fill.at;
    const std::size_t firstTex = fill.texAt;
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t k = ringCorner(j, n);
        fill.point(mesh, vertices[k], normals != nullptr ? normals + k : nullptr);
        if (withUV)
            fill.uv(mesh, uvs != nullptr ? uvs + k : nullptr);
    }
    fill.repeat(first, firstTex, withUV);
}

std::uint8_t colorByte(double c) {
    return static_cast<std::uint8_t>(std::nearbyint(std::clamp(c, 0.0, 1.0) * 255.0));
}

// The name given in the URI's query wins; otherwise the last path segment is taken, so
// /maps/wood.jpg gives wood.jpg. A path without a slash is used whole.
std::wstring textureName(const moxx::Texture& texture) {
    const auto uri = texture.getURI();
    std::wstring name = uri->getQueryValue(moxx::URI::QUERY_TEXTURE_NAME);
    if (name.empty()) {
        const std::wstring path = uri->getPath();
        const std::size_t slash = path.find_last_of(L'/');
        name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    }
    return name;
}

// The flag is the pointer value itself, compared with 1 and not followed. The key is looked up
// first, so a material without it is not asked for its value.
bool cullsBackFaces(const moxx::Material& material) {
    const auto& keys = material.getBlindDataKeys();
    return std::find(keys.begin(), keys.end(), L"/enc/cullFaceOverride") != keys.end() &&
           material.getBlindData(L"/enc/cullFaceOverride") == reinterpret_cast<void*>(std::uintptr_t{1});
}

} // namespace

// Makes one block per material, null ones included, so that block k belongs to kept mesh k. With
// no materials the record is left untouched, flag included.
void buildMaterialBlocks(mpr::MultiPatchRecord& record, const std::vector<std::shared_ptr<moxx::Material>>& materials,
                         TextureEncoderCache& textures, std::vector<Statistics>* statistics) {
    if (materials.empty())
        return;
    record.shapeType = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.shapeType) | mpr::HAS_MATERIALS);
    std::vector<std::wstring> names;
    std::vector<std::wstring> textureNames;
    record.blocks.resize(materials.size());
    // One offset more than there are materials: the last holds the end of the last block.
    record.materials.assign(materials.size() + 1, 0);
    std::size_t offset = 0;
    for (std::size_t k = 0; k < materials.size(); ++k) {
        auto block = std::make_unique<mpr::MaterialBlock>();
        // A null material still gets a block, with the default colour and shininess 0.
        const moxx::Material* material = materials[k].get();
        auto color = std::make_unique<mpr::MaterialPropertyColor>();
        std::wstring embedded;
        if (material != nullptr) {
            const auto& diffuse = material->diffuseColor();
            for (std::size_t c = 0; c < 3 && c < diffuse.size(); ++c)
                color->rgb[c] = colorByte(diffuse[c]);
        }
        block->properties.push_back(std::move(color));
        if (material != nullptr && !material->diffuseMap().empty() && material->diffuseMap()[0] &&
            material->diffuseMap()[0]->isValid()) {
            const std::shared_ptr<moxx::Texture>& texture = material->diffuseMap()[0];
            // The reference holds until the next get, so everything needed from it is copied
            // within this pass of the loop.
            const EncodedTexture& encoded = textures.get(texture);
            // An empty encoding gives no texture property, and the name in the statistics stays
            // empty as well.
            if (encoded.size != 0) {
                auto property = std::make_unique<mpr::MaterialPropertyTexture>();
                property->bpp = texture->getFormat() == moxx::Texture::RGBA8 ? 4 : 3;
                property->width = static_cast<std::uint16_t>(texture->getWidth());
                property->height = static_cast<std::uint16_t>(texture->getHeight());
                property->tcType = 3;
                property->data = encoded.bytes;
                property->size = static_cast<std::uint32_t>(encoded.size);
                block->properties.push_back(std::move(property));
                embedded = textureName(*texture);
            }
        }
        // An opaque material gets no transparency property. The value is a percentage: opacity
        // 0.75 gives 25, and a negative opacity is clamped to 100.
        if (material != nullptr && material->opacity() < 1.0) {
            auto transparency = std::make_unique<mpr::MaterialPropertyTransparency>();
            const float t = std::clamp(1.0f - static_cast<float>(material->opacity()), 0.0f, 1.0f);
            transparency->value = static_cast<std::uint8_t>(std::nearbyint(t * 100.0f));
            block->properties.push_back(std::move(transparency));
        }
        auto shininess = std::make_unique<mpr::MaterialPropertyShininess>();
        const float s =
            std::clamp(material != nullptr ? static_cast<float>(material->shininess()) : 0.0f, 0.0f, 128.0f);
        // Maps 0 to 128 onto 0 to 100, the factor being 1/128: a shininess of 32 gives 25.
        shininess->value = static_cast<std::uint8_t>(std::nearbyint(s * 0.0078125f * 100.0f));
        block->properties.push_back(std::move(shininess));
        if (material != nullptr && cullsBackFaces(*material))
            block->properties.push_back(std::make_unique<mpr::MaterialPropertyCullBackFaces>());
        record.materials[k] = static_cast<std::int32_t>(offset);
        // Measured after the last property has been added, because the next block starts where
        // this one ends.
        offset += block->getByteSize();
        record.blocks[k] = std::move(block);
        // Both lists get an entry even when it is empty, so that they line up with the material
        // index.
        names.push_back(material != nullptr ? material->name() : L"");
        textureNames.push_back(embedded);
    }
    record.materials[materials.size()] = static_cast<std::int32_t>(offset);
    // Blocks of 10 and 14 bytes give the offsets 0, 10, 24, and with a texture property anywhere
    // in the record 4, 14, 28. The flag concerns the whole record, so this waits until the last
    // block is in place.
    if (record.hasTextureProperty())
        for (std::int32_t& o : record.materials)
            o += 4;
    if (statistics != nullptr) {
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
        b->setInt(L"Total Materials", static_cast<std::int32_t>(materials.size()));
        const auto namePointers = textPointers(names);
        b->setStringArray(L"Name", namePointers.data(), namePointers.size());
        const auto texturePointers = textPointers(textureNames);
        b->setStringArray(L"Texture", texturePointers.data(), texturePointers.size());
        statistics->push_back({mox::CT_MATERIAL, StatisticsMap(b->createAttributeMap())});
    }
}

RecordOutput buildMultiPatch(const Geometries& geometries, const MaterialLists& materials,
                             TextureEncoderCache& textures, const BuildSettings& settings) {
    RecordOutput out;
    std::vector<KeptMesh> kept;
    std::vector<std::wstring> meshNames, materialNames;
    std::vector<std::int32_t> faceCounts;
    for (std::size_t g = 0; g < geometries.size(); ++g) {
        if (!geometries[g])
            continue;
        const auto& meshes = geometries[g]->getMeshes();
        for (std::size_t k = 0; k < meshes.size(); ++k) {
            const auto& mesh = meshes[k];
            // A mesh whose first face is a point or a line belongs to the point and polyline
            // records only.
            if (!mesh || mesh->getFaceCount() == 0 || mesh->getFaceVertexCount(0) < 3)
                continue;
            // Materials are matched by geometry and mesh position; a list that is missing or too
            // short gives null.
            const auto material = g < materials.size() && k < materials[g].size() ? materials[g][k] : nullptr;
            // Materials are not merged: two meshes with the same material get a block each.
            kept.push_back({mesh, material});
            if (settings.writeLog) {
                meshNames.push_back(mesh->getName());
                faceCounts.push_back(static_cast<std::int32_t>(mesh->getFaceCount()));
                materialNames.push_back(material ? material->name() : L"");
            }
        }
    }
    if (settings.writeLog) {
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
        b->setInt(L"Total Meshes", static_cast<std::int32_t>(kept.size()));
        std::int32_t total = 0;
        for (const std::int32_t c : faceCounts)
            total += c;
        b->setInt(L"Total Polygons", total);
        const auto names = textPointers(meshNames);
        b->setStringArray(L"Name", names.data(), names.size());
        b->setIntArray(L"Polygons", faceCounts.data(), faceCounts.size());
        const auto mats = textPointers(materialNames);
        b->setStringArray(L"Material", mats.data(), mats.size());
        out.statistics.push_back({mox::CT_GEOMETRY, StatisticsMap(b->createAttributeMap())});
    }
    // Material indices live in the upper 16 bits of a part descriptor.
    if (kept.size() > MAX_MATERIALS_PER_RECORD)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_GEOMETRY,
                                    "ShapeBuffer encoder: more than 65535 materials in one record");

    // Summed in 64 bits so that the limit check below sees the true totals. A mesh of two simple
    // triangles and a plain quad adds 3 + 3 + 5 = 11 points and 2 parts.
    std::uint64_t parts = 0, points = 0, texPoints = 0;
    std::vector<MeshFaces> faces;
    faces.reserve(kept.size());
    std::vector<bool> meshTriangleUV;
    // Per face of every kept mesh, one after the other: whether it is a simple triangle.
    std::vector<std::uint8_t> simple;
    std::size_t faceTotal = 0;
    for (const KeptMesh& k : kept)
        faceTotal += k.mesh->getFaceCount();
    simple.reserve(faceTotal);
    for (const KeptMesh& k : kept) {
        const MeshFaces& mesh = faces.emplace_back(*k.mesh);
        meshTriangleUV.push_back(mesh.triangleUVs());
        bool firstTriangle = true;
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            const bool triangle = mesh.isSimpleTriangle(f);
            simple.push_back(triangle ? 1 : 0);
            if (triangle) {
                points += 3;
                // Later triangles join the part that the first one opened.
                if (firstTriangle)
                    ++parts;
                firstTriangle = false;
                if (meshTriangleUV.back())
                    texPoints += 3;
            } else {
                // One more than the corners, for the copy that closes the ring. A hole is a face
                // of its own in this loop and is counted here too.
                const std::uint64_t n = mesh.vertexCounts[f] + 1;
                points += n;
                ++parts;
                if (mesh.faceHasUVs(f))
                    texPoints += n;
            }
        }
    }
    // A kept mesh has at least one face and so at least one part; none means no mesh was kept. The
    // output then has no bytes, though statistics may be there.
    if (parts == 0)
        return out;
    // Texture points need no check of their own, since a face adds at most as many of them as
    // points.
    if (points > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        parts > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw moxx::StatusException(mox::STATUS_ILLEGAL_GEOMETRY, "ShapeBuffer encoder: record too large");

    mpr::MultiPatchRecord record(static_cast<std::int32_t>(parts), static_cast<std::int32_t>(points),
                                 static_cast<std::int32_t>(points), static_cast<std::int32_t>(texPoints), 2,
                                 static_cast<std::int32_t>(kept.size()), 3);
    std::vector<std::shared_ptr<moxx::Material>> keptMaterials;
    // Null materials are passed on as well, or the later indices would shift.
    for (const KeptMesh& k : kept)
        keptMaterials.push_back(k.material);
    buildMaterialBlocks(record, keptMaterials, textures, settings.writeLog ? &out.statistics : nullptr);

    RecordFiller fill(record, settings.scale);
    std::size_t p = 0;
    // Walks the flags of the counting pass mesh by mesh, so both passes agree on which faces are
    // simple triangles.
    const std::uint8_t* triangle = simple.data();
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const MeshFaces& mesh = faces[k];
        const std::uint32_t m = record.numMaterials > 0 ? static_cast<std::uint32_t>(k) : 0;
        bool anyTriangle = false;
        // Triangles go first, whatever their place among the faces, because their shared part must
        // be contiguous.
        for (std::size_t f = 0; f < mesh.faceCount(); ++f)
            if (triangle[f] != 0) {
                appendTriangle(fill, mesh, f, p, m, meshTriangleUV[k]);
                anyTriangle = true;
            }
        // The part number moves on only if the part was opened; a mesh without simple triangles
        // uses p for its first ring.
        if (anyTriangle)
            ++p;
        for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
            // Skips the triangles already written, and the holes, which are written right after
            // the outer ring that lists them.
            if (triangle[f] != 0 || mesh.mesh.getFaceEncirclingFace(f) != -1)
                continue;
            appendRing(fill, mesh, f, p++, m, mpr::OUTER_RING);
            const std::uint32_t holeCount = mesh.holeCounts[f];
            const std::uint32_t* holes = holeCount != 0 ? mesh.mesh.getFaceHolesIndices(f) : nullptr;
            for (std::uint32_t h = 0; holes != nullptr && h < holeCount; ++h)
                appendRing(fill, mesh, holes[h], p++, m, mpr::INNER_RING);
        }
        // Moves to the first flag of the next mesh; the flags lie end to end in the order of the
        // kept meshes.
        triangle += mesh.faceCount();
    }
    // Sized from the finished record, so the material blocks must be in place by now.
    out.bytes.assign(record.getByteSize(), 0);
    record.write(out.bytes, 0);
    return out;
}

} // namespace shapebuffer
