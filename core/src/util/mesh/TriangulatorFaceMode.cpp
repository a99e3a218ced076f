// Face mode of the triangulator: a new util::Mesh of triangles with the source face of each.
#include "util/mesh/Triangulator.h"
#include "util/common/MappedListRoom.h"
#include "util/common/PagePopulation.h"
#include "util/mesh/HugePageAdvice.h"

#include <algorithm>
#include <iterator>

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
    holeIndex.build(source.holes, source.faces.size());
    FaceRun run;
    triangulateFaceRun(source, holeIndex, 0, source.faces.size(), holesOnly, faceOrigins != nullptr, run);
    FaceRunJoin join(source, 1, {});
    join.add(0, std::move(run));
    return join.finish(faceOrigins);
}

void Triangulator::triangulateFaceRun(const Mesh& source, const HoleIndex& holes, std::size_t begin, std::size_t end,
                                      bool holesOnly, bool withOrigins, FaceRun& run) {
    outputMode = 0;
    buffers.reset();
    buffers.vertices = &source.vertices;
    buffers.normals = &source.normals;
    buffers.uvSets = &source.uvSets;
    // The triangles come to one list of large records: reserved at what the faces give when none
    // degenerates (corners less two, one per hole corner and two per hole; a copied face one),
    // where growing by doubling held up to three times the list at once.
    const std::size_t expected = expectedFaceCount(source, holes, begin, end, holesOnly);
    buffers.faces.reserve(expected);
    if (withOrigins) {
        run.origins.clear();
        run.origins.reserve(expected);
        buffers.faceOrigins = &run.origins;
    }

    for (std::size_t i = begin; i < end; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        // Holes are submitted with their outer face.
        if (holes.hole[i] != 0)
            continue;
        const Mesh::Polygon& face = source.faces[i];
        const std::size_t corners = face.vertexIndices.size();
        if (corners < 3)
            continue;
        const HoleList faceHoles = holes.holesOf(source.holes, index);
        if (faceHoles.empty() && (corners == 3 || holesOnly)) {
            buffers.faces.push_back(face);
            if (withOrigins)
                run.origins.push_back(index);
            continue;
        }

        buffers.currentFace = &face;
        buffers.currentFaceIndex = index;
        buffers.combinePolygonPrepared = false;
        prepareRecords(face, faceHoles, source.faces);
        std::size_t k = 0;
        for (std::size_t c = 0; c < corners; ++c)
            vertexRecords[k++] = VertexRecord{&face, static_cast<std::uint32_t>(c)};
        contourEnds.push_back(k);
        for (std::uint32_t h : faceHoles) {
            const Mesh::Polygon& hole = source.faces[h];
            for (std::size_t c = 0; c < hole.vertexIndices.size(); ++c)
                vertexRecords[k++] = VertexRecord{&hole, static_cast<std::uint32_t>(c)};
            contourEnds.push_back(k);
        }
        tessellate(face.normal);
    }

    run.faces = std::move(buffers.faces);
    run.attributesAdded = buffers.attributeCopiesMade;
    if (buffers.attributeCopiesMade) {
        // Only what the run added is kept: the copies of the source's lists go with the buffers.
        run.addedVertices.assign(buffers.vertexCopy.begin() + static_cast<std::ptrdiff_t>(source.vertices.size()),
                                 buffers.vertexCopy.end());
        run.addedNormals.assign(buffers.normalCopy.begin() + static_cast<std::ptrdiff_t>(source.normals.size()),
                                buffers.normalCopy.end());
        run.addedUVs.resize(Mesh::UV_SET_COUNT);
        for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
            const std::size_t from = s < source.uvSets.size() ? source.uvSets[s].size() : 0;
            run.addedUVs[s].assign(buffers.uvCopies[s].begin() + static_cast<std::ptrdiff_t>(from),
                                   buffers.uvCopies[s].end());
        }
    }
    buffers.reset();
    Mesh::VertexList().swap(buffers.vertexCopy);
    Mesh::VertexList().swap(buffers.normalCopy);
    Mesh::UVSetList().swap(buffers.uvCopies);
}

std::unique_ptr<Mesh> Triangulator::triangulateFacesInRuns(const Mesh& source, Mesh::IndexList* faceOrigins,
                                                          bool holesOnly, std::size_t runFaces,
                                                          const RunPieces& runPieces) {
    return FaceRunJoin::triangulateInRuns(source, nullptr, faceOrigins, holesOnly, runFaces, runPieces);
}

std::unique_ptr<Mesh> Triangulator::triangulateFacesInRunsTakingLists(Mesh& source, Mesh::IndexList* faceOrigins,
                                                                      bool holesOnly, std::size_t runFaces,
                                                                      const RunPieces& runPieces) {
    return FaceRunJoin::triangulateInRuns(source, &source, faceOrigins, holesOnly, runFaces, runPieces);
}

std::unique_ptr<Mesh> Triangulator::FaceRunJoin::triangulateInRuns(const Mesh& source, Mesh* takeListsFrom,
                                                                   Mesh::IndexList* faceOrigins, bool holesOnly,
                                                                   std::size_t runFaces, const RunPieces& runPieces) {
    const std::size_t faceCount = source.faces.size();
    HoleIndex holes;
    holes.build(source.holes, faceCount);
    const std::size_t count = (faceCount + runFaces - 1) / runFaces;
    const auto beginOf = [&](std::size_t r) { return std::min(faceCount, r * runFaces); };
    // Each run's reserve is counted on the threads, then summed up in order.
    std::vector<std::size_t> reserveEnds(count, 0);
    runPieces(count, [&](std::size_t r) {
        reserveEnds[r] = expectedFaceCount(source, holes, beginOf(r), beginOf(r + 1), holesOnly);
    });
    for (std::size_t r = 1; r < count; ++r)
        reserveEnds[r] += reserveEnds[r - 1];
    FaceRunJoin join(source, count, std::move(reserveEnds), &runPieces, takeListsFrom);
    runPieces(count, [&](std::size_t r) {
        join.touch(r);
        Triangulator own;
        FaceRun run;
        own.triangulateFaceRun(source, holes, beginOf(r), beginOf(r + 1), holesOnly, faceOrigins != nullptr, run);
        join.add(r, std::move(run));
    });
    return join.finish(faceOrigins, &runPieces);
}

std::size_t Triangulator::expectedFaceCount(const Mesh& source, const HoleIndex& holes, std::size_t begin,
                                            std::size_t end, bool holesOnly) {
    std::size_t expected = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const std::size_t corners = source.faces[i].vertexIndices.size();
        if (holes.hole[i] != 0 || corners < 3)
            continue;
        const HoleList faceHoles = holes.holesOf(source.holes, static_cast<std::uint32_t>(i));
        if (faceHoles.empty() && (corners == 3 || holesOnly)) {
            ++expected;
            continue;
        }
        expected += corners - 2;
        // A hole beyond the faces is refused when the face is submitted.
        for (std::uint32_t h : faceHoles)
            if (h < source.faces.size())
                expected += source.faces[h].vertexIndices.size() + 2;
    }
    return expected;
}

namespace {

// Moves indices of entries a run added (at or past the source's size) past what earlier runs added.
void shiftAdded(Mesh::IndexList& list, std::size_t sourceSize, std::size_t earlier) {
    if (earlier == 0)
        return;
    for (std::uint32_t& i : list)
        if (i >= sourceSize)
            i += static_cast<std::uint32_t>(earlier);
}

} // namespace

Triangulator::FaceRunJoin::FaceRunJoin(const Mesh& source, std::size_t runCount, std::vector<std::size_t> reserveEnds,
                                       const RunPieces* runPieces, Mesh* takeListsFrom)
    : source(source), takeListsFrom(takeListsFrom), result(std::make_unique<Mesh>(source.name, source.material)),
      vertexSize(source.vertices.size()), normalSize(source.normals.size()), reserveEnds(std::move(reserveEnds)),
      waiting(runCount), made(runCount, 0) {
    const std::size_t sets = std::min(source.uvSets.size(), Mesh::UV_SET_COUNT);
    for (std::size_t s = 0; s < sets; ++s)
        uvSizes[s] = source.uvSets[s].size();
    result->uvSets.resize(Mesh::UV_SET_COUNT);
    if (takeListsFrom == nullptr) {
        // All reserved before any is copied: the copies would fault their pages in on this thread.
        std::vector<PageRange> fresh;
        const auto reserve = [&fresh](const auto& from, auto& to) {
            reserveMapped(to, from.size());
            fresh.push_back({to.data(), from.size() * sizeof(from[0])});
        };
        reserve(source.vertices, result->vertices);
        reserve(source.normals, result->normals);
        for (std::size_t s = 0; s < sets; ++s)
            reserve(source.uvSets[s], result->uvSets[s]);
        if (runPieces != nullptr)
            populatePagesInRuns(fresh, *runPieces);
        result->vertices.assign(source.vertices.begin(), source.vertices.end());
        result->normals.assign(source.normals.begin(), source.normals.end());
        for (std::size_t s = 0; s < sets; ++s)
            result->uvSets[s].assign(source.uvSets[s].begin(), source.uvSets[s].end());
    }
    if (!this->reserveEnds.empty()) {
        reserveMapped(result->faces, this->reserveEnds.back());
        adviseHugePages(result->faces.data(), this->reserveEnds.back() * sizeof(Mesh::Polygon));
    }
}

void Triangulator::FaceRunJoin::touch(std::size_t r) {
    if (r >= reserveEnds.size())
        return;
    const std::shared_lock<std::shared_mutex> guard(storage);
    Mesh::PolygonList& faces = result->faces;
    // While this lock is held, faces are appended only below the reserve of the run being
    // appended, which is before this one; past the joined faces the storage holds no polygon.
    const std::size_t from = std::max(r == 0 ? 0 : reserveEnds[r - 1], joinedFaces.load());
    const std::size_t to = std::min(reserveEnds[r], faces.capacity());
    if (from < to)
        populatePages(faces.data() + from, (to - from) * sizeof(Mesh::Polygon));
}

void Triangulator::FaceRunJoin::add(std::size_t r, FaceRun run) {
    std::unique_lock<std::mutex> guard(lock);
    waiting[r] = std::move(run);
    made[r] = 1;
    if (appending)
        return;
    appending = true;
    while (next < made.size() && made[next] != 0) {
        FaceRun& ready = waiting[next];
        guard.unlock();
        append(next, ready);
        ready = FaceRun();
        guard.lock();
        ++next;
    }
    appending = false;
}

void Triangulator::FaceRunJoin::append(std::size_t r, FaceRun& run) {
    if (run.attributesAdded) {
        // What earlier runs added: the result holds it behind the source's entries, or alone
        // when those are taken at the end.
        const bool copied = takeListsFrom == nullptr;
        const std::size_t earlierVertices = result->vertices.size() - (copied ? vertexSize : 0);
        const std::size_t earlierNormals = result->normals.size() - (copied ? normalSize : 0);
        std::array<std::size_t, Mesh::UV_SET_COUNT> earlierUVs{};
        for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s)
            earlierUVs[s] = result->uvSets[s].size() - (copied ? uvSizes[s] : 0);
        for (Mesh::Polygon& face : run.faces) {
            shiftAdded(face.vertexIndices, vertexSize, earlierVertices);
            shiftAdded(face.normalIndices, normalSize, earlierNormals);
            for (std::size_t s = 0; s < face.uvIndices.heldCount(); ++s)
                shiftAdded(face.uvIndices.edit(s), uvSizes[s], earlierUVs[s]);
        }
        result->vertices.insert(result->vertices.end(), run.addedVertices.begin(), run.addedVertices.end());
        result->normals.insert(result->normals.end(), run.addedNormals.begin(), run.addedNormals.end());
        for (std::size_t s = 0; s < Mesh::UV_SET_COUNT && s < run.addedUVs.size(); ++s)
            result->uvSets[s].insert(result->uvSets[s].end(), run.addedUVs[s].begin(), run.addedUVs[s].end());
    }
    Mesh::PolygonList& faces = result->faces;
    if (reserveEnds.empty() && faces.empty()) {
        faces = std::move(run.faces);
    } else {
        const auto insert = [&] {
            faces.insert(faces.end(), std::make_move_iterator(run.faces.begin()),
                         std::make_move_iterator(run.faces.end()));
            joinedFaces.store(faces.size());
        };
        // Combined vertices can bring more triangles than the reserve counted: faces beyond the
        // run's reserve (or a list that moves) wait until no later run touches its own.
        if (r >= reserveEnds.size() || faces.size() + run.faces.size() > reserveEnds[r]) {
            const std::unique_lock<std::shared_mutex> guard(storage);
            insert();
        } else {
            insert();
        }
    }
    if (origins.empty())
        origins = std::move(run.origins);
    else
        origins.insert(origins.end(), run.origins.begin(), run.origins.end());
}

std::unique_ptr<Mesh> Triangulator::FaceRunJoin::finish(Mesh::IndexList* faceOrigins, const RunPieces* runPieces) {
    if (takeListsFrom != nullptr) {
        // The source's lists go in front of what the runs added (most often nothing).
        const auto take = [](auto& from, auto& to) {
            auto added = std::move(to);
            to = std::move(from);
            from.clear();
            to.insert(to.end(), added.begin(), added.end());
        };
        take(takeListsFrom->vertices, result->vertices);
        take(takeListsFrom->normals, result->normals);
        for (std::size_t s = 0; s < Mesh::UV_SET_COUNT && s < takeListsFrom->uvSets.size(); ++s)
            take(takeListsFrom->uvSets[s], result->uvSets[s]);
        takeListsFrom->invalidateCaches();
    }
    result->allocateUVSets();
    // Each face's normal reads the positions alone: runs of faces take theirs side by side.
    constexpr std::size_t NORMAL_RUN_FACES = 16384;
    Mesh::PolygonList& faces = result->faces;
    if (runPieces != nullptr && faces.size() > NORMAL_RUN_FACES) {
        const Mesh::VertexList& vertices = result->vertices;
        (*runPieces)((faces.size() + NORMAL_RUN_FACES - 1) / NORMAL_RUN_FACES, [&](std::size_t r) {
            const std::size_t end = std::min(faces.size(), (r + 1) * NORMAL_RUN_FACES);
            for (std::size_t f = r * NORMAL_RUN_FACES; f < end; ++f)
                Mesh::computeFaceNormal(vertices, &faces[f], faces[f].normal);
        });
    } else {
        result->updateFaceNormals();
    }
    if (faceOrigins != nullptr)
        *faceOrigins = std::move(origins);

    if (result->vertices.size() != vertexSize || !source.holes.empty()) {
        // The clean-up may drop faces; their origin entries go with them so that every later
        // origin still names its own source face.
        Mesh::IndexList removed;
        result->repairFaces(Mesh::RepairFacesOptions(), &removed);
        if (faceOrigins != nullptr && !removed.empty())
            eraseEntries(*faceOrigins, removed);
        result->removeUnusedVertices();
    }
    return std::move(result);
}

} // namespace util
