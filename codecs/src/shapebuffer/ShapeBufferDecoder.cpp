/*
 * Turns a multipatch record into a geometry holding one mesh. The decode method checks the record
 * type, reads the record and hands it to meshFromMultiPatch, which builds the materials first,
 * then makes faces part by part and adds the coordinates last. Faces index the record's points
 * directly, so a part's start offset is all that ties its faces to the shared coordinate list. Any
 * other record type yields a warning and a geometry to which no mesh was added.
 */
#include "shapebuffer/ShapeBufferDecoder.h"

#include "moxx/DataBackend.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/LogFormatter.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "shapebuffer/EmbeddedTextureKeys.h"
#include "shapebuffer/MultiPatchRecord.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace mpr = common::mpr;

namespace {

using Indices = std::vector<std::uint32_t>;

// Reversed, then the last two moved to the front: the record's winding turned into the mesh's.
Indices ringIndices(std::uint32_t first, std::uint32_t count) {
    // For first 0 and count 4 the reversed ring 3, 2, 1, 0 becomes 1, 0, 3, 2. The rotation
    // changes only the starting vertex, not the winding; three points give 1, 0, 2, the same order
    // as the TRIANGLES case of partFaces.
    Indices ring;
    ring.reserve(count);
    for (std::uint32_t k = count; k-- > 0;)
        ring.push_back(first + k);
    if (count > 2)
        std::rotate(ring.begin(), ring.end() - 2, ring.end());
    return ring;
}

// The faces of one part as point offsets from the part's first point; null for a part type
// that makes none.
std::optional<std::vector<Indices>> partFaces(std::int32_t type, std::uint32_t n) {
    std::vector<Indices> faces;
    switch (type) {
    case mpr::TRIANGLE_STRIP:
        // Every second triangle of a strip runs the other way round, so odd ones swap two indices
        // to keep one winding: four points give {2, 1, 0} and {2, 3, 1}. Writing the bound as k +
        // 2 < n keeps n below 2 from wrapping around.
        for (std::uint32_t k = 0; k + 2 < n; ++k)
            faces.push_back(k % 2 == 0 ? Indices{k + 2, k + 1, k} : Indices{k + 1, k + 2, k});
        return faces;
    case mpr::TRIANGLE_FAN:
        // All triangles share point 0; four points give {2, 1, 0} and {3, 2, 0}.
        for (std::uint32_t g = 1; g + 1 < n; ++g)
            faces.push_back({g + 1, g, 0});
        return faces;
    case mpr::OUTER_RING:
    case mpr::FIRST_RING:
    case mpr::INNER_RING:
        // A ring of two points still makes a face. A shorter one returns an empty list, which
        // differs from the null of an unknown type.
        if (n >= 2)
            faces.push_back(ringIndices(0, n));
        return faces;
    case mpr::TRIANGLES:
        // One or two points left over after the last full triple are dropped: seven points give
        // triangles at 0 and 3.
        for (std::uint32_t a = 0; a + 2 < n; a += 3)
            faces.push_back({a + 1, a, a + 2});
        return faces;
    default: return std::nullopt;
    }
}

Indices offsetBy(const Indices& offsets, std::uint32_t start) {
    Indices out(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i)
        out[i] = start + offsets[i];
    return out;
}

// A part's extent [start, end) in a list of count entries; false when it runs backwards or past
// the list.
bool extent(const std::vector<std::int32_t>& starts, std::size_t part, std::int64_t count, std::int64_t& start,
            std::int64_t& end) {
    // The next part's start closes this one, and the last part runs to count: starts 0 and 4 with
    // count 10 give [0, 4) and [4, 10). The part must be a valid index into starts. An empty
    // extent passes.
    start = starts[part];
    end = part + 1 < starts.size() ? starts[part + 1] : count;
    return start >= 0 && start <= end && end <= count;
}

// The record's failures name the asset they come from.
mpr::MultiPatchRecord readRecord(std::istream& stream, const moxx::URI& uri) {
    try {
        return mpr::MultiPatchRecord(stream);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + " (" + util::StringUtils::toUTF8(uri.getWideString()) + ")");
    }
}

} // namespace

void ShapeBufferDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream,
                                mox::Cache* cache, const std::wstring& key, const moxx::ResolveMap* resolveMap,
                                std::wstring& warnings) {
    moxx::GeometryBuilder geometry;
    const std::shared_ptr<moxx::URI> uri = moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    geometry.setURI(uri);
    if (shapebuffer::startsWithMultiPatch(stream)) {
        const mpr::MultiPatchRecord record = readRecord(stream, *uri);
        meshFromMultiPatch(cache, key, resolveMap, record, geometry, warnings);
    } else {
        // The geometry is still added to the results, so the caller gets an entry together with
        // the warning.
        warnings += L"ignoring unsupported shape buffer geometry type";
    }
    results.push_back(geometry.createSharedAndReset(&warnings));
}

void ShapeBufferDecoder::meshFromMultiPatch(mox::Cache* cache, const std::wstring& key,
                                            const moxx::ResolveMap* resolveMap, const mpr::MultiPatchRecord& record,
                                            moxx::GeometryBuilder& geometry, std::wstring& warnings) {
    // Materials come before the faces, whose material indices refer to positions in this list.
    std::vector<std::shared_ptr<moxx::Material>> materials;
    materialsFromMultiPatch(cache, key, resolveMap, record, materials, warnings);
    moxx::MeshBuilder mesh;
    mesh.setName(L"mesh_from_multipatch");
    mesh.addMaterials(materials);

    const std::size_t numPoints = record.points.size() / 2;
    std::vector<double> coords;
    coords.reserve(3 * numPoints);
    for (std::size_t i = 0; i < numPoints; ++i) {
        // A record without Z values stands on z = 0.
        const double z = i < record.pointsZ.size() ? record.pointsZ[i] : 0.0;
        // Z-up to Y-up, the inverse of the encoder's mapping: the record point (2, 3, 5) becomes
        // (2, 5, -3). Normals below get the same turn.
        coords.insert(coords.end(), {record.points[2 * i], z, -record.points[2 * i + 1]});
    }
    // Normals are used only when there is exactly one per point, because the vertex indices then
    // serve as normal indices too.
    const bool withNormals = numPoints > 0 && static_cast<std::size_t>(record.numNormals) == numPoints;
    std::vector<double> normals;
    if (withNormals)
        for (std::size_t i = 0; i < numPoints; ++i)
            normals.insert(normals.end(),
                           {record.normals[3 * i], record.normals[3 * i + 2], -record.normals[3 * i + 1]});
    const std::int64_t numTex = record.numTex > 0 ? record.numTex : 0;
    const std::size_t uvPairs = record.texCoords.size() / 2;

    const std::size_t materialCount = record.numMaterials > 0 ? static_cast<std::size_t>(record.numMaterials) : 0;
    // Holes attach to the most recent outer or first ring, so the order of the parts matters.
    std::uint32_t outerFace = 0;
    // Parts follow each other; one that goes back over an earlier part's points gives no face,
    // so the faces stay bounded by the points the record holds.
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < record.parts.size(); ++i) {
        std::int64_t s = 0, e = 0, ts = 0, te = 0;
        if (!extent(record.parts, i, static_cast<std::int64_t>(numPoints), s, e) || s < covered)
            continue;
        // The points count as covered from here on, even if the part is dropped below for its
        // texture extent or type.
        covered = e;
        // Without texture coordinates ts and te both stay 0, which turns withUVs off. With them, a
        // broken texture extent drops the whole part, not just its coordinates.
        if (numTex > 0 && !extent(record.texParts, i, numTex, ts, te))
            continue;
        // Texture indices run parallel to the point indices, so they are used only when the
        // extent matches the part and stays among the stored coordinates.
        const bool withUVs = ts != te && te - ts == e - s && static_cast<std::uint64_t>(te) <= uvPairs;
        // The upper 16 bits hold the material index and the lowest four the part type: 0x00030002
        // means material 3, type 2. The unsigned cast keeps the shift from dragging in sign bits.
        const std::uint32_t desc = static_cast<std::uint32_t>(record.partDesc[i]);
        std::uint32_t material = materialCount > 0 ? desc >> 16 : 0;
        // An index beyond the materials falls back to the first one.
        if (material >= std::max<std::size_t>(materialCount, 1))
            material = 0;
        const std::int32_t type = static_cast<std::int32_t>(desc & 15u);
        const auto faces = partFaces(type, static_cast<std::uint32_t>(e - s));
        // Only RING is logged; other types that make no faces are passed over silently.
        if (!faces) {
            if (type == mpr::RING)
                moxx::LogWarning("MultiPatchDecoder ignored a unsupported multipatch part type (%d).") % type;
            continue;
        }
        // One offset list serves points and texture coordinates, each with its own start: offsets
        // {2, 1, 0} with s = 10 and ts = 4 give vertices {12, 11, 10} and texture indices {6, 5,
        // 4}.
        for (const Indices& offsets : *faces) {
            const Indices vertices = offsetBy(offsets, static_cast<std::uint32_t>(s));
            const auto face = static_cast<std::uint32_t>(mesh.addFace());
            mesh.setFaceVertexIndices(face, vertices);
            if (withNormals)
                mesh.setFaceNormalIndices(face, vertices);
            if (withUVs)
                mesh.setFaceUVIndices(face, 0, offsetBy(offsets, static_cast<std::uint32_t>(ts)));
            mesh.setFaceMaterialIndex(face, material);
            // An inner ring is a face of its own that the outer face then lists as a hole. The
            // comparison with outerFace, which starts at 0, keeps a leading inner ring from
            // becoming its own hole.
            if (type == mpr::OUTER_RING || type == mpr::FIRST_RING)
                outerFace = face;
            else if (type == mpr::INNER_RING && face != outerFace)
                mesh.addFaceHoleIndex(outerFace, face);
        }
    }
    mesh.addVertexCoords(coords);
    if (withNormals)
        mesh.addNormalCoords(normals);
    // Only whole pairs are passed on: five stored values give two pairs, and the fifth is left
    // out.
    if (!record.texCoords.empty())
        mesh.addUVCoords(0, std::vector<double>(record.texCoords.begin(), record.texCoords.begin() + 2 * uvPairs));
    geometry.addMesh(mesh.createSharedAndReset(&warnings));
}

void ShapeBufferDecoder::materialsFromMultiPatch(mox::Cache* cache, const std::wstring& key,
                                                 const moxx::ResolveMap* resolveMap,
                                                 const mpr::MultiPatchRecord& record,
                                                 std::vector<std::shared_ptr<moxx::Material>>& materials,
                                                 std::wstring& warnings) {
    // One default material is still made, so that material index 0, which the faces then use, has
    // an entry.
    if (record.numMaterials <= 0) {
        materials.push_back(moxx::MaterialBuilder().createSharedAndReset(&warnings));
        return;
    }
    const std::size_t count = record.blocks.size();
    std::vector<std::unique_ptr<moxx::MaterialBuilder>> builders;
    for (std::size_t c = 0; c < count; ++c)
        builders.push_back(std::make_unique<moxx::MaterialBuilder>());
    std::vector<std::shared_ptr<moxx::Texture>> textures(count);
    std::vector<std::int32_t> sharedTexture(count, -1);
    // A block that is null keeps its untouched builder and still yields a material, so the
    // positions go on matching the indices in the part descriptors.
    for (std::size_t c = 0; c < count; ++c) {
        if (!record.blocks[c])
            continue;
        for (const auto& property : record.blocks[c]->properties) {
            property->apply(*builders[c]);
            if (property->type == mpr::SHARED_TEXTURE)
                sharedTexture[c] = static_cast<const mpr::MaterialPropertySharedTexture&>(*property).materialIndex;
        }
    }
    // The resolve-map provider walks the record with the same function and builds its keys from
    // the same number, so both sides must keep this numbering or textures will not be found.
    shapebuffer::forEachTextureProperty(record, [&](std::size_t c, std::size_t number,
                                                    const mpr::MaterialPropertyTexture&) {
        const std::wstring anchored = moxx::ResolveMap::anchorEmbeddedKey(key, shapebuffer::embeddedTextureKey(number));
        std::shared_ptr<moxx::Texture> texture;
        try {
            // A texture that cannot be resolved is logged and left null; the rest of the mesh is
            // still decoded.
            texture = moxx::DataBackend::resolveTexture(cache, anchored, resolveMap, &warnings);
        } catch (const std::exception& e) {
            moxx::LogWarning("Skipping unresolveable texture for key %1%: %2%") % anchored % e.what();
        }
        if (texture && texture->isValid())
            builders[c]->setTextureArrayItem(L"diffuseMap", 0, texture, texture->getURI()->getWideString());
        textures[c] = texture;
    });
    // Sharing needs a second pass because a block may refer to a later one, whose texture is known
    // only after the walk above. The lookup goes one step: it takes the named block's own texture
    // and does not follow that block's reference further.
    for (std::size_t c = 0; c < count; ++c) {
        const std::int32_t shared = sharedTexture[c];
        if (shared >= 0 && static_cast<std::size_t>(shared) < count && textures[shared] && textures[shared]->isValid())
            builders[c]->setTextureArrayItem(L"diffuseMap", 0, textures[shared],
                                             textures[shared]->getURI()->getWideString());
        builders[c]->name(L"material_from_multipatch");
        materials.push_back(builders[c]->createSharedAndReset(&warnings));
    }
}
