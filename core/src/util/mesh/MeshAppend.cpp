// Appending the lists of another mesh. Indices of the appended polygons are shifted past this
// mesh's lists; texture-coordinate sets and normals that only one side has are filled in so that
// every face keeps complete index lists; material ranges are added where the materials differ.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"

#include <algorithm>

namespace util {

// Copies everything from the other mesh and leaves it unchanged. Appending a mesh to itself goes
// through a temporary copy, because inserting a vector's own range into itself is undefined and
// the loops would chase a growing list.
void Mesh::append(const Mesh& other, bool withMaterials) {
    if (&other == this) {
        // The lists are read while this mesh grows; read them from a copy.
        const Mesh copy(other);
        append(copy, withMaterials);
        return;
    }
    appendGeometry(other.vertices, other.normals, other.uvSets, other.faces, other.points, other.edges, other.holes,
                   other.material, other.faceRangeMaterials, other.faceRangeStarts, withMaterials);
}

// Moves the polygons out of the other mesh instead of copying them; its vertices, normals,
// coordinates, points and edges are still copied. Afterwards its face list has the same length but
// holds moved-from polygons, so its caches are dropped too. For the mesh itself there is nothing
// to take, and the copying path is used.
void Mesh::appendTaking(Mesh& other, bool withMaterials) {
    if (&other == this) {
        append(other, withMaterials);
        return;
    }
    appendGeometry(other.vertices, other.normals, other.uvSets, other.faces, other.points, other.edges, other.holes,
                   other.material, other.faceRangeMaterials, other.faceRangeStarts, withMaterials, &other.faces);
    other.invalidateCaches();
}

namespace {

// Records the choice made in step 5 so that step 7 can treat the normal indices of each appended
// face to match.
enum class NormalCase { CopyOther, AppendOther, FaceNormalsForOther, FaceNormalsForThis, Unchanged };

void shift(Mesh::IndexList& list, std::uint32_t offset) {
    for (std::uint32_t& i : list)
        i += offset;
}

} // namespace

// Shared body of both append calls. The references must not point into this mesh's own lists.
// takeFaces is either null or the same list as otherFaces, whose elements are then moved from in
// step 7; its size stays valid for step 9.
void Mesh::appendGeometry(const VertexList& otherVertices, const VertexList& otherNormals, const UVSetList& otherUVSets,
                          const PolygonList& otherFaces, const PolygonList& otherPoints, const PolygonList& otherEdges,
                          const IndexList& otherHoles, const Material& otherMaterial,
                          const std::vector<Material>& otherRangeMaterials, const IndexList& otherRangeStarts,
                          bool withMaterials, PolygonList* takeFaces) {
    // These counts must be taken before any list grows, since they are the offsets for the
    // appended indices. With F = 6, a hole entry 2 becomes 8.
    const std::size_t F = faces.size();
    const auto V = static_cast<std::uint32_t>(vertices.size());
    const auto N = static_cast<std::uint32_t>(normals.size());
    const std::size_t B = getPrimaryPolygons().size();

    // 1. Hole entries move with the faces; terminators stay.
    for (std::uint32_t e : otherHoles)
        holes.push_back(e == HOLE_END ? HOLE_END : e + static_cast<std::uint32_t>(F));

    // 2. A set that only the other side has: all existing faces share one coordinate (0, 0).
    for (std::size_t k = 0; k < UV_SET_COUNT && k < otherUVSets.size(); ++k) {
        if (!uvSets[k].empty() || otherUVSets[k].empty())
            continue;
        uvSets[k].emplace_back(0.f, 0.f);
        // The set was empty, so this index is 0 and the other mesh's coordinates will start at 1.
        const auto index = static_cast<std::uint32_t>(uvSets[k].size() - 1);
        for (std::size_t f = 0; f < F; ++f)
            faces[f].uvIndices.edit(k).assign(faces[f].vertexIndices.size(), index);
    }

    // 3. The sets that hold coordinates now.
    std::array<bool, UV_SET_COUNT> setInUse{};
    // Must follow step 2, so that a set filled only by the other mesh counts as used as well.
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
        setInUse[k] = !uvSets[k].empty();

    // 4. Vertices.
    vertices.insert(vertices.end(), otherVertices.begin(), otherVertices.end());

    // 5. Normals.
    NormalCase normalCase = NormalCase::Unchanged;
    std::uint32_t normalOffset = 0;
    if (F == 0 && !otherNormals.empty()) {
        // Normals this mesh may hold without faces stay in front of the other's.
        normalCase = NormalCase::CopyOther;
        normalOffset = N;
        normals.insert(normals.end(), otherNormals.begin(), otherNormals.end());
    } else if (F > 0 && N > 0 && !otherNormals.empty()) {
        normalCase = NormalCase::AppendOther;
        normalOffset = N;
        normals.insert(normals.end(), otherNormals.begin(), otherNormals.end());
    } else if (F > 0 && N > 0) {
        // One normal per appended face, in face order, so face i finds its normal at N + i: with N
        // = 8, face 3 uses index 11. The face normals are read here, before step 7 may move the
        // polygons away.
        normalCase = NormalCase::FaceNormalsForOther;
        for (const Polygon& f : otherFaces)
            normals.push_back(f.normal);
    } else if (F > 0 && !otherNormals.empty()) {
        // This mesh has faces but no normals, so each face gets its stored face normal, shared by
        // all its corners. The offset is read only after these are added: with 2 existing faces,
        // the other mesh's normals start at 2.
        normalCase = NormalCase::FaceNormalsForThis;
        for (std::size_t f = 0; f < F; ++f) {
            normals.push_back(faces[f].normal);
            faces[f].normalIndices.assign(faces[f].vertexIndices.size(),
                                          static_cast<std::uint32_t>(normals.size() - 1));
        }
        normalOffset = static_cast<std::uint32_t>(normals.size());
        normals.insert(normals.end(), otherNormals.begin(), otherNormals.end());
    }

    // 6. Texture coordinates.
    std::array<std::uint32_t, UV_SET_COUNT> uvOffset{};
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        // Taken after step 2 and before the insert, so it counts a filler coordinate. If step 2
        // added one, the other mesh's index 2 becomes 3.
        uvOffset[k] = static_cast<std::uint32_t>(uvSets[k].size());
        if (k < otherUVSets.size())
            uvSets[k].insert(uvSets[k].end(), otherUVSets[k].begin(), otherUVSets[k].end());
    }

    // 7. Faces. The capacity grows geometrically: an exact reserve would reallocate on every
    // append and make repeated appends quadratic.
    if (faces.capacity() < F + otherFaces.size())
        faces.reserve(std::max(F + otherFaces.size(), 2 * faces.capacity()));
    for (std::size_t i = 0; i < otherFaces.size(); ++i) {
        Polygon f = takeFaces != nullptr ? std::move((*takeFaces)[i]) : otherFaces[i];
        shift(f.vertexIndices, V);
        // The vertex indices are already shifted, but only their number matters for the assign
        // below. In the unchanged case neither mesh supplies normals that need an offset.
        switch (normalCase) {
        case NormalCase::CopyOther:
        case NormalCase::AppendOther:
        case NormalCase::FaceNormalsForThis: shift(f.normalIndices, normalOffset); break;
        case NormalCase::FaceNormalsForOther:
            f.normalIndices.assign(f.vertexIndices.size(), N + static_cast<std::uint32_t>(i));
            break;
        case NormalCase::Unchanged: break;
        }
        for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
            // The filler goes behind all coordinates inserted in step 6, so the offsets of the
            // remaining faces stay correct. Sets that are not in use keep empty index lists.
            if (f.uvIndices[k].empty() && setInUse[k]) {
                // A face without coordinates in a used set gets one (0, 0) of its own.
                uvSets[k].emplace_back(0.f, 0.f);
                f.uvIndices.edit(k).assign(f.vertexIndices.size(), static_cast<std::uint32_t>(uvSets[k].size() - 1));
            } else if (!f.uvIndices[k].empty()) {
                shift(f.uvIndices.edit(k), uvOffset[k]);
            }
        }
        faces.push_back(std::move(f));
    }

    // 8. Points, then edges.
    for (const Polygon& p : otherPoints) {
        points.push_back(p);
        shift(points.back().vertexIndices, V);
    }
    for (const Polygon& e : otherEdges) {
        edges.push_back(e);
        shift(edges.back().vertexIndices, V);
    }

    // 9. Material ranges over the primary lists.
    const std::size_t O =
        !otherPoints.empty() ? otherPoints.size() : (!otherEdges.empty() ? otherEdges.size() : otherFaces.size());
    // Range starts count polygons of the primary list, so the appended ones begin at B, the size
    // before the append. Without materials, or with nothing to append, the ranges stay as they
    // are.
    if (withMaterials && O > 0) {
        const auto base = static_cast<std::uint32_t>(B);
        auto addRange = [this](std::uint32_t start, const Material& m) {
            faceRangeStarts.push_back(start);
            faceRangeMaterials.push_back(m);
        };
        // With no primary polygons of its own, this mesh takes over the other's material and
        // ranges whole. The starts need no shift because the base would be 0.
        if (B == 0) {
            material = otherMaterial;
            faceRangeMaterials = otherRangeMaterials;
            faceRangeStarts = otherRangeStarts;
        } else if (faceRangeMaterials.empty() && otherRangeMaterials.empty()) {
            // Equal materials need no ranges at all. Otherwise both halves get one: with B = 10
            // the starts become 0 and 10.
            if (!haveEqualOwnValues(material, otherMaterial)) {
                addRange(0, material);
                addRange(base, otherMaterial);
            }
        } else if (faceRangeMaterials.empty()) {
            addRange(0, material);
            for (std::size_t r = 0; r < otherRangeMaterials.size(); ++r) {
                // When the other's first range matches the material before it, no new start is
                // added and the preceding range simply runs on. With B = 10 and other starts 0 and
                // 5, only 15 is added then, otherwise 10 and 15.
                if (r == 0 && haveEqualOwnValues(otherRangeMaterials[0], material))
                    continue;
                addRange(base + otherRangeStarts[r], otherRangeMaterials[r]);
            }
        } else if (otherRangeMaterials.empty()) {
            if (!haveEqualOwnValues(faceRangeMaterials.back(), otherMaterial))
                addRange(base, otherMaterial);
        } else {
            const Material last = faceRangeMaterials.back();
            for (std::size_t r = 0; r < otherRangeMaterials.size(); ++r) {
                if (r == 0 && haveEqualOwnValues(otherRangeMaterials[0], last))
                    continue;
                addRange(base + otherRangeStarts[r], otherRangeMaterials[r]);
            }
        }
    }

    // Comes last, after every list has its final content.
    invalidateCaches();
}

} // namespace util
