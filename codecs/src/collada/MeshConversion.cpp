/*
 * Turns one loader mesh into a moxx::MeshBuilder plus the UV data that stays outside it, and
 * stores both under the geometry's unique id. convertGeometry copies the coordinates, opens a
 * material group where the material changes and hands each supported primitive to a converter. The
 * converters decide which corners form a face. PrimitiveReader checks that those corners exist in
 * the index lists and adds the face to the builder and the group, so a converter has to ask fits
 * before it adds.
 */
#include "collada/OCDAEImportWriter.h"

#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "util/common/StringUtils.h"

#include <iostream> // the loader's headers use std::cerr without including it

#include <COLLADAFWMesh.h>
#include <COLLADAFWMeshPrimitive.h>
#include <COLLADAFWPolygons.h>
#include <COLLADAFWTrifans.h>
#include <COLLADAFWTristrips.h>

namespace collada {

namespace {

// Appends to what `out` already holds, widening floats to double. Data of neither type appends
// nothing, which callers see as an empty list.
void appendValues(const COLLADAFW::MeshVertexData& data, std::vector<double>& out) {
    const std::size_t count = data.getValuesCount();
    out.reserve(out.size() + count);
    if (data.getType() == COLLADAFW::MeshVertexData::DATA_TYPE_FLOAT) {
        const COLLADAFW::FloatArray& values = *data.getFloatValues();
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(values[i]);
    } else if (data.getType() == COLLADAFW::MeshVertexData::DATA_TYPE_DOUBLE) {
        const COLLADAFW::DoubleArray& values = *data.getDoubleValues();
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(values[i]);
    }
}

// The index arrays of one primitive and how far a face may read into them.
class PrimitiveReader {
public:
    // Keeps references to the primitive's index arrays, the builder and the group, so all of them
    // must outlive the reader.
    PrimitiveReader(const COLLADAFW::MeshPrimitive& primitive, moxx::MeshBuilder& builder_, MaterialGroup& group_)
        : positions(primitive.getPositionIndices()), normals(primitive.getNormalIndices()),
          uvs(primitive.getUVCoordIndicesArray()), builder(builder_), group(group_) {
        // The shortest list sets the limit. With 12 position, 12 normal and 9 UV indices it is 9:
        // the triangle at corner 6 fits (6 <= 9 - 3), the one at corner 9 does not.
        limit = positions.getCount();
        if (normals.getCount() > 0)
            limit = std::min<std::uint64_t>(limit, normals.getCount());
        for (std::size_t j = 0; j < uvs.getCount(); ++j)
            limit = std::min<std::uint64_t>(limit, uvs[j]->getIndicesCount());
        group.uvLists.resize(uvs.getCount());
        for (std::size_t j = 0; j < uvs.getCount(); ++j) {
            // Maps the set number to the position of its list; if two inputs of the primitive
            // carry the same set, the later one wins.
            group.setToList[uvs[j]->getSetIndex()] = j;
            group.uvLists[j].reserve(group.uvLists[j].size() + uvs[j]->getIndicesCount());
        }
    }

    // A face of `count` corners at `first` fits when every index list reaches its last corner.
    bool fits(std::uint64_t first, std::uint64_t count) const { return count <= limit && first <= limit - count; }

    // The corners are places in the index lists, not vertex numbers; add looks the vertex numbers
    // up. Used where a face's corners are not consecutive or change order.
    std::size_t addFace(const std::uint64_t* corners, std::size_t count) {
        return add(count, [corners](std::size_t c) { return corners[c]; });
    }

    std::size_t addRun(std::uint64_t first, std::size_t count) {
        return add(count, [first](std::size_t c) { return first + c; });
    }

private:
    // One corner place `i` reads the positions, normals and UV lists alike, as they run in
    // parallel. Nothing is checked here, so the caller must have had fits accept the corners.
    // Returns the builder's face number, which convertPolygons needs to attach holes.
    template <class CornerAt> std::size_t add(std::size_t count, CornerAt cornerAt) {
        const std::size_t face = builder.addFace();
        builder.setFaceMaterialIndex(face, group.materialIndex);
        for (std::size_t c = 0; c < count; ++c) {
            const std::uint64_t i = cornerAt(c);
            builder.addFaceVertexIndex(face, positions[i]);
            if (normals.getCount() > 0)
                builder.addFaceNormalIndex(face, normals[i]);
            // Each corner adds one pair per UV input, so a triangle leaves three pairs with the
            // same face number, in corner order.
            for (std::size_t j = 0; j < uvs.getCount(); ++j)
                group.uvLists[j].emplace_back(static_cast<std::uint32_t>(face), uvs[j]->getIndex(i));
        }
        return face;
    }

    const COLLADAFW::UIntValuesArray& positions;
    const COLLADAFW::UIntValuesArray& normals;
    const COLLADAFW::IndexListArray& uvs;
    moxx::MeshBuilder& builder;
    MaterialGroup& group;
    // Number of corners that every list can serve. fits compares the count with it before
    // subtracting, so the unsigned difference cannot wrap.
    std::uint64_t limit = 0;
};

// Polygons and polylists: the loader's polylist class shares only this base with its polygons,
// so a cast to the polygons class would name the wrong type.
using CountedPolygons = COLLADAFW::MeshPrimitiveWithFaceVertexCount<int>;

// A negative count marks a hole in the last face with a positive count. Counts {4, -3, -3} give
// face 0 from corners 0-3 and two holes from corners 4-6 and 7-9, both attached to face 0.
void convertPolygons(const CountedPolygons& polygons, PrimitiveReader& reader, moxx::MeshBuilder& builder) {
    const CountedPolygons::VertexCountArray& counts = polygons.getGroupedVerticesVertexCountArray();
    std::uint64_t i = 0;
    bool haveOuter = false;
    std::size_t lastOuter = 0;
    for (std::size_t f = 0; f < counts.getCount(); ++f) {
        const int raw = counts[f];
        // Widened before the negation, because the smallest int has no positive counterpart in
        // int.
        const std::uint64_t corners = raw < 0 ? -static_cast<std::int64_t>(raw) : raw;
        // Later faces start after this one, so once a face does not fit the rest is dropped and
        // the faces added so far stay.
        if (!reader.fits(i, corners))
            return;
        const std::size_t face = reader.addRun(i, corners);
        i += corners;
        // A hole before any outer face has nothing to belong to and stays an ordinary face.
        if (raw < 1 && haveOuter) {
            builder.addFaceHoleIndex(lastOuter, static_cast<std::uint32_t>(face));
        } else if (raw >= 1) {
            lastOuter = face;
            haveOuter = true;
        }
    }
}

// Triangle f takes corners 3f to 3f + 2. The face count is stated separately from the index lists,
// so each triangle is still checked against them.
void convertTriangles(std::size_t faceCount, PrimitiveReader& reader) {
    for (std::uint64_t f = 0; f < faceCount; ++f) {
        if (!reader.fits(3 * f, 3))
            return;
        reader.addRun(3 * f, 3);
    }
}

// A group of m corners yields m - 2 triangles. For five corners from 0, a strip gives (0,1,2),
// (2,1,3), (2,3,4) and a fan gives (0,1,2), (0,2,3), (0,3,4). The strip swaps the first two
// corners of every odd triangle, or its winding would alternate.
template <class Primitive>
void convertStripsOrFans(const Primitive& primitive, PrimitiveReader& reader, bool strip) {
    const auto& counts = primitive.getGroupedVerticesVertexCountArray();
    std::uint64_t first = 0;
    for (std::size_t g = 0; g < counts.getCount(); ++g) {
        const std::uint64_t m = counts[g];
        // Checking the whole group once covers all its triangles, since none reaches past corner
        // first + m - 1.
        if (!reader.fits(first, m))
            return;
        // Written as k + 2 < m because m - 2 would wrap for groups of fewer than two corners.
        for (std::uint64_t k = 0; k + 2 < m; ++k) {
            std::uint64_t corners[3];
            if (!strip)
                corners[0] = first, corners[1] = first + k + 1, corners[2] = first + k + 2;
            else if (k % 2 == 0)
                corners[0] = first + k, corners[1] = first + k + 1, corners[2] = first + k + 2;
            else
                corners[0] = first + k + 1, corners[1] = first + k, corners[2] = first + k + 2;
            reader.addFace(corners, 3);
        }
        // Groups too short for a triangle still advance, so that the next group starts at its own
        // corners.
        first += m;
    }
}

// Null tells convertGeometry to go on with the primitive; it does not promise that a converter
// exists for the type.
const char* unsupportedPrimitiveWarning(COLLADAFW::MeshPrimitive::PrimitiveType type) {
    switch (type) {
    case COLLADAFW::MeshPrimitive::LINES: return "    ignoring unsupported COLLADA primitive type 'lines'";
    case COLLADAFW::MeshPrimitive::LINE_STRIPS: return "    ignoring unsupported COLLADA primitive type 'line strips'";
    case COLLADAFW::MeshPrimitive::POINTS: return "    ignoring unsupported COLLADA primitive type 'points'";
    default: return nullptr;
    }
}

} // namespace

// The result is stored only by the last statement, so an exception on the way leaves no
// half-converted geometry behind.
void OCDAEImportWriter::convertGeometry(const COLLADAFW::Geometry& geometry) {
    if (geometry.getType() != COLLADAFW::Geometry::GEO_TYPE_MESH) {
        warnings.raise(ImportWarnings::GEOMETRY_TYPE_UNSUPPORTED);
        moxx::LogWarning("%1%") % ImportWarnings::text(ImportWarnings::GEOMETRY_TYPE_UNSUPPORTED);
        return;
    }
    const auto& mesh = static_cast<const COLLADAFW::Mesh&>(geometry);
    const COLLADAFW::MeshPrimitiveArray& primitives = mesh.getMeshPrimitives();
    std::uint64_t faces = 0;
    for (std::size_t p = 0; p < primitives.getCount(); ++p)
        faces += primitives[p]->getFaceCount();
    // Tested before the positions, so a mesh without faces is skipped without a warning even when
    // it has no vertices either.
    if (faces == 0)
        return;
    const std::string name = nameOrId(geometry.getName(), geometry.getOriginalId());
    if (mesh.getPositions().getValuesCount() == 0) {
        moxx::LogWarning("    detected zero vertices in geometry %s") % name;
        warnings.raise(ImportWarnings::GEOMETRY_WITHOUT_VERTICES);
        return;
    }

    ConvertedGeometry converted;
    converted.meshBuilder = std::make_shared<moxx::MeshBuilder>();
    moxx::MeshBuilder& builder = *converted.meshBuilder;
    std::vector<double> values;
    appendValues(mesh.getPositions(), values);
    // Rounds down to whole triples: 10 values pass 9, and the odd one is left out.
    builder.addVertexCoords(values.data(), values.size() / 3 * 3);
    values.clear();
    appendValues(mesh.getNormals(), values);
    builder.addNormalCoords(values.data(), values.size() / 3 * 3);
    appendValues(mesh.getUVCoords(), converted.texCoords);

    moxx::MaterialBuilder placeholderBuilder;
    // Real materials are bound per instance, later than this; the placeholder gives the groups a
    // material index for their faces until then.
    const std::shared_ptr<moxx::Material> placeholder = placeholderBuilder.createSharedAndReset();

    for (std::size_t p = 0; p < primitives.getCount(); ++p) {
        const COLLADAFW::MeshPrimitive& primitive = *primitives[p];
        // Only neighbouring primitives share a group: materials A, A, B, A make three groups. The
        // group is opened before the type is checked, so an unsupported primitive can leave an
        // empty one.
        if (converted.groups.empty() || converted.groups.back().materialId != primitive.getMaterialId()) {
            MaterialGroup group;
            group.materialId = primitive.getMaterialId();
            group.materialIndex = static_cast<std::uint32_t>(builder.addMaterial(placeholder));
            converted.groups.push_back(std::move(group));
        }
        const COLLADAFW::MeshPrimitive::PrimitiveType type = primitive.getPrimitiveType();
        if (const char* warning = unsupportedPrimitiveWarning(type)) {
            moxx::LogWarning("%1%") % warning;
            continue;
        }
        // The reader refers to the last group inside the vector. That holds because the vector
        // grows only before this point and the reader ends with the iteration.
        PrimitiveReader reader(primitive, builder, converted.groups.back());
        switch (type) {
        case COLLADAFW::MeshPrimitive::POLYGONS:
        case COLLADAFW::MeshPrimitive::POLYLIST:
            convertPolygons(static_cast<const CountedPolygons&>(primitive), reader, builder);
            break;
        case COLLADAFW::MeshPrimitive::TRIANGLES: convertTriangles(primitive.getFaceCount(), reader); break;
        case COLLADAFW::MeshPrimitive::TRIANGLE_STRIPS:
            convertStripsOrFans(static_cast<const COLLADAFW::Tristrips&>(primitive), reader, true);
            break;
        case COLLADAFW::MeshPrimitive::TRIANGLE_FANS:
            convertStripsOrFans(static_cast<const COLLADAFW::Trifans&>(primitive), reader, false);
            break;
        default: break;
        }
    }
    builder.setName(util::StringUtils::toOSWide(name));
    // emplace keeps the first geometry stored under an id and ignores a later one.
    geometries.emplace(geometry.getUniqueId(), std::move(converted));
}

} // namespace collada
