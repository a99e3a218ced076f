// Face mode of the triangulator: a new util::Mesh of triangles with the source face of each.
#include "util/mesh/Triangulator.h"

namespace util {

namespace {

// Drops the entries at the given ascending positions.
void eraseEntries(Mesh::IndexList& list, const Mesh::IndexList& positions) {
    std::size_t next = 0, kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (next < positions.size() && positions[next] == i) {
            ++next;
            continue;
        }
        list[kept++] = list[i];
    }
    list.resize(kept);
}

} // namespace

std::unique_ptr<Mesh> Triangulator::createTriangulatedMesh(const Mesh& source, Mesh::IndexList* faceOrigins) {
    return triangulateFaces(source, faceOrigins, false);
}

std::unique_ptr<Mesh> Triangulator::triangulateFacesWithHoles(const Mesh& source, Mesh::IndexList* faceOrigins) {
    return triangulateFaces(source, faceOrigins, true);
}

std::unique_ptr<Mesh> Triangulator::triangulateFaces(const Mesh& source, Mesh::IndexList* faceOrigins, bool holesOnly) {
    outputMode = 0;
    buffers.reset();
    buffers.vertices = &source.vertices;
    buffers.normals = &source.normals;
    buffers.uvSets = &source.uvSets;
    holeIndex.build(source.holes, source.faces.size());
    // The triangles come to one list of large records: reserved at what the faces give when none
    // degenerates (corners less two, one per hole corner and two per hole; a copied face one),
    // where growing by doubling held up to three times the list at once.
    std::size_t expected = 0;
    for (std::size_t i = 0; i < source.faces.size(); ++i) {
        const std::size_t corners = source.faces[i].vertexIndices.size();
        if (holeIndex.hole[i] != 0 || corners < 3)
            continue;
        const HoleList holes = holeIndex.holesOf(source.holes, static_cast<std::uint32_t>(i));
        if (holes.empty() && (corners == 3 || holesOnly)) {
            ++expected;
            continue;
        }
        expected += corners - 2;
        // A hole beyond the faces is refused below, when the face is submitted.
        for (std::uint32_t h : holes)
            if (h < source.faces.size())
                expected += source.faces[h].vertexIndices.size() + 2;
    }
    buffers.faces.reserve(expected);
    if (faceOrigins != nullptr) {
        faceOrigins->clear();
        faceOrigins->reserve(expected);
        buffers.faceOrigins = faceOrigins;
    }

    for (std::size_t i = 0; i < source.faces.size(); ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        // Holes are submitted with their outer face.
        if (holeIndex.hole[i] != 0)
            continue;
        const Mesh::Polygon& face = source.faces[i];
        const std::size_t corners = face.vertexIndices.size();
        if (corners < 3)
            continue;
        const HoleList holes = holeIndex.holesOf(source.holes, index);
        if (holes.empty() && (corners == 3 || holesOnly)) {
            buffers.faces.push_back(face);
            if (faceOrigins != nullptr)
                faceOrigins->push_back(index);
            continue;
        }

        buffers.currentFace = &face;
        buffers.currentFaceIndex = index;
        buffers.combinePolygonPrepared = false;
        prepareRecords(face, holes, source.faces);
        std::size_t k = 0;
        for (std::size_t c = 0; c < corners; ++c)
            vertexRecords[k++] = VertexRecord{&face, static_cast<std::uint32_t>(c)};
        contourEnds.push_back(k);
        for (std::uint32_t h : holes) {
            const Mesh::Polygon& hole = source.faces[h];
            for (std::size_t c = 0; c < hole.vertexIndices.size(); ++c)
                vertexRecords[k++] = VertexRecord{&hole, static_cast<std::uint32_t>(c)};
            contourEnds.push_back(k);
        }
        tessellate(face.normal);
    }

    auto result = std::make_unique<Mesh>(source.name, source.material);
    if (buffers.attributeCopiesMade) {
        result->vertices = std::move(buffers.vertexCopy);
        result->normals = std::move(buffers.normalCopy);
        result->uvSets = std::move(buffers.uvCopies);
    } else {
        result->vertices = source.vertices;
        result->normals = source.normals;
        result->uvSets = source.uvSets;
    }
    result->allocateUVSets();
    result->faces = std::move(buffers.faces);
    result->updateFaceNormals();

    if (result->vertices.size() != source.vertices.size() || !source.holes.empty()) {
        // The clean-up may drop faces; their origin entries go with them so that every later
        // origin still names its own source face.
        Mesh::IndexList removed;
        result->repairFaces(Mesh::RepairFacesOptions(), &removed);
        if (faceOrigins != nullptr && !removed.empty())
            eraseEntries(*faceOrigins, removed);
        result->removeUnusedVertices();
    }
    buffers.faceOrigins = nullptr;
    return result;
}

} // namespace util
