// A core mesh of faces straight into an extension mesh's storage. The builder would copy every
// face into a record of its own and grow the flat lists face by face; here the list lengths are
// checked and counted first, then the lists are copied once into storage of exactly that size,
// their indices checked on the way.
#include "core/moxx/geometry/MeshConversion.h"
#include "core/moxx/geometry/MeshPayload.h"
#include "util/common/FiniteCoordinates.h"
#include "util/common/MappedListRoom.h"
#include "util/common/PagePopulation.h"
#include "util/common/StringUtils.h"
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

namespace {

using util::Mesh;

constexpr std::size_t NO_LIST = std::numeric_limits<std::size_t>::max();

// Where each face's holes are in the hole table: the members of the first group that starts with
// the face, as a scan of the table from its start finds it.
struct HoleSpan {
    std::size_t begin = NO_LIST;
    std::size_t length = 0;
};

std::vector<HoleSpan> holeSpans(const Mesh::IndexList& holes, std::size_t faceCount) {
    std::vector<HoleSpan> spans;
    if (holes.empty())
        return spans;
    spans.resize(faceCount);
    std::size_t i = 0;
    while (i < holes.size()) {
        const std::uint32_t outer = holes[i++];
        const std::size_t first = i;
        while (i < holes.size() && holes[i] != Mesh::HOLE_END)
            ++i;
        if (outer < faceCount && spans[outer].begin == NO_LIST)
            spans[outer] = {first, i - first};
        ++i;
    }
    return spans;
}

// The region lists the builder accepts: no more lists than UV sets, an entry for every face, whole
// finite regions after the first four values, and face entries naming existing regions.
bool regionsAcceptable(const TextureRegionRecords& regions, std::size_t uvSetCount, std::size_t faceCount) {
    if (regions.size() > uvSetCount)
        return false;
    for (const TextureRegionRecord& record : regions) {
        if (record.faceRegions.size() < faceCount)
            return false;
        const std::size_t extra = record.regionCoords.size() > 4 ? record.regionCoords.size() - 4 : 0;
        if (extra % 4 != 0 || (extra > 0 && !util::allFiniteFloatCoordinates(record.regionCoords.data() + 4, extra)))
            return false;
        const std::size_t regionCount = 1 + extra / 4;
        for (std::size_t j = 0; j < faceCount; ++j)
            if (record.faceRegions[j] >= regionCount)
                return false;
    }
    return true;
}

// How many entries the faces' lists hold in all.
struct FaceTotals {
    std::size_t corners = 0;
    std::size_t holes = 0;
    std::size_t normals = 0;
    std::array<std::size_t, Mesh::UV_SET_COUNT> uvs{};
};

// False where the builder would refuse a face for its list lengths or its holes; the indices
// are checked as they are copied, so that each list is read once.
bool countFaces(const Mesh& mesh, std::size_t uvSetCount, const std::vector<HoleSpan>& spans, FaceTotals& totals,
                std::size_t first, std::size_t last) {
    const std::size_t n = mesh.faces.size();
    std::vector<bool> claimed(spans.empty() ? 0 : n, false);
    for (std::size_t j = first; j < last; ++j) {
        const Mesh::Polygon& face = mesh.faces[j];
        const std::size_t corners = face.vertexIndices.size();
        if (corners == 0 || (!face.normalIndices.empty() && face.normalIndices.size() != corners))
            return false;
        const std::size_t keptUVs = face.uvIndices.usedCount();
        if (keptUVs > uvSetCount)
            return false;
        for (std::size_t k = 0; k < keptUVs; ++k) {
            const Mesh::IndexList& uv = face.uvIndices[k];
            if (!uv.empty() && uv.size() != corners)
                return false;
            totals.uvs[k] += uv.size();
        }
        if (!spans.empty() && spans[j].begin != NO_LIST) {
            for (std::size_t h = spans[j].begin; h < spans[j].begin + spans[j].length; ++h) {
                const std::uint32_t hole = mesh.holes[h];
                if (hole >= n || hole == j || claimed[hole])
                    return false;
                claimed[hole] = true;
            }
            totals.holes += spans[j].length;
        }
        totals.corners += corners;
        totals.normals += face.normalIndices.size();
    }
    return true;
}

// Runs run(0) ... run(count - 1) on runPieces, or here one after the other without it.
void runAll(const util::RunPieces* runPieces, std::size_t count, const std::function<void(std::size_t)>& run) {
    if (runPieces == nullptr || count < 2) {
        for (std::size_t i = 0; i < count; ++i)
            run(i);
        return;
    }
    (*runPieces)(count, run);
}

// Coordinates per run of a shared copy of the positions, normals and texture coordinates.
constexpr std::size_t COORD_RUN_VALUES = 65536;

// One run of one coordinate list: positions (list 0), normals (1) or texture set list - 2.
struct CoordRun {
    std::size_t list;
    std::size_t first;
    std::size_t last;
};

// Copies entries [first, last) of one list into place; false where the builder would refuse a
// value (outside the float range) or drop the normals (a normal too short).
bool copyCoords(const Mesh& mesh, const double offset[3], moxx::Mesh::Payload& p, const CoordRun& run) {
    if (run.list == 0) {
        double* v = p.coords[0].data() + 3 * run.first;
        for (std::size_t i = run.first; i < run.last; ++i) {
            const util::Vector3<float>& vertex = mesh.vertices[i];
            for (int a = 0; a < 3; ++a) {
                const double value = static_cast<double>(vertex[a]) + offset[a];
                if (!util::isFiniteFloatCoordinate(value))
                    return false;
                *v++ = value;
            }
        }
        return true;
    }
    if (run.list == 1) {
        double* n = p.coords[1].data() + 3 * run.first;
        for (std::size_t i = run.first; i < run.last; ++i) {
            const util::Vector3<float>& normal = mesh.normals[i];
            const double x = normal.x, y = normal.y, z = normal.z;
            if (!util::isFiniteFloatCoordinate(x) || !util::isFiniteFloatCoordinate(y) ||
                !util::isFiniteFloatCoordinate(z) || x * x + y * y + z * z < 0.001)
                return false;
            *n++ = x;
            *n++ = y;
            *n++ = z;
        }
        return true;
    }
    const std::size_t s = run.list - 2;
    double* u = p.coords[2 + 2 * s].data() + 2 * run.first;
    for (std::size_t i = run.first; i < run.last; ++i) {
        const util::Vector2<float>& uv = mesh.uvSets[s][i];
        if (!util::isFiniteFloatCoordinate(uv.x) || !util::isFiniteFloatCoordinate(uv.y))
            return false;
        *u++ = uv.x;
        *u++ = uv.y;
    }
    return true;
}

// False where the builder would refuse a value or drop the normals. With runPieces the lists are
// copied in runs on it: a refusal anywhere refuses the whole, as the first one does.
bool fillCoords(const Mesh& mesh, std::size_t uvSetCount, const TextureRegionRecords& regions, const double offset[3],
                moxx::Mesh::Payload& p, const util::RunPieces* runPieces) {
    p.coords.resize(2 + 2 * uvSetCount);
    std::vector<CoordRun> runs;
    // The lists and their sizes; each is sized on runPieces beside the others.
    std::vector<std::pair<std::vector<double>*, std::size_t>> lists;
    const auto addList = [&](std::size_t list, std::size_t size, std::size_t width) {
        lists.emplace_back(&p.coords[list < 2 ? list : 2 + 2 * (list - 2)], width * size);
        const std::size_t step = runPieces != nullptr ? COORD_RUN_VALUES : std::max<std::size_t>(size, 1);
        for (std::size_t first = 0; first < size; first += step)
            runs.push_back({list, first, std::min(size, first + step)});
    };
    addList(0, mesh.vertices.size(), 3);
    addList(1, mesh.normals.size(), 3);
    for (std::size_t s = 0; s < uvSetCount; ++s) {
        addList(2 + s, mesh.uvSets[s].size(), 2);
        // Region 0 is the whole square; the records' first four values are not copied.
        std::vector<double>& regionCoords = p.coords[3 + 2 * s];
        regionCoords = {0.0, 0.0, 1.0, 1.0};
        if (s < regions.size() && regions[s].regionCoords.size() > 4)
            regionCoords.insert(regionCoords.end(), regions[s].regionCoords.begin() + 4, regions[s].regionCoords.end());
    }
    // Reserved here and their fresh pages faulted in in runs first: a list sized on one thread met
    // its faults one by one, at ten times the cost of the copy into it.
    std::vector<util::PageRange> pages;
    for (const auto& [list, size] : lists) {
        util::reserveMapped(*list, size);
        pages.push_back({list->data(), size * sizeof(double)});
    }
    if (runPieces != nullptr)
        util::populatePagesInRuns(pages, *runPieces);
    runAll(runPieces, lists.size(), [&](std::size_t i) { lists[i].first->resize(lists[i].second); });
    std::vector<char> ok(runs.size(), 1);
    runAll(runPieces, runs.size(), [&](std::size_t r) { ok[r] = copyCoords(mesh, offset, p, runs[r]) ? 1 : 0; });
    return std::find(ok.begin(), ok.end(), 0) == ok.end();
}

// Copies list to `to` and moves `to` past the copy; false where an index is not below bound.
bool copyList(const Mesh::IndexList& list, std::size_t bound, std::uint32_t*& to) {
    for (const std::uint32_t i : list) {
        if (i >= bound)
            return false;
        *to++ = i;
    }
    return true;
}

// The face lists at their full lengths; with runPieces each list is made on it, so that the
// lists' pages are cleared side by side.
void sizeFaceLists(std::size_t n, std::size_t S, const FaceTotals& totals, moxx::Mesh::Payload& p,
                   const util::RunPieces* runPieces) {
    p.indices.resize(4 + 2 * S);
    p.counts.resize(3 + S);
    p.offsets.resize(3 + S);
    std::vector<std::pair<std::vector<std::uint32_t>*, std::size_t>> lists;
    lists.emplace_back(&p.indices[0], totals.corners);
    lists.emplace_back(&p.indices[1], totals.holes);
    lists.emplace_back(&p.indices[2], n);
    lists.emplace_back(&p.indices[3], totals.normals);
    for (std::size_t k = 0; k < S; ++k) {
        lists.emplace_back(&p.indices[4 + 2 * k], totals.uvs[k]);
        lists.emplace_back(&p.indices[5 + 2 * k], n);
    }
    for (auto& counts : p.counts)
        lists.emplace_back(&counts, n);
    for (auto& offsets : p.offsets)
        lists.emplace_back(&offsets, n);
    runAll(runPieces, lists.size() + 1, [&](std::size_t i) {
        if (i < lists.size()) {
            util::reserveMapped(*lists[i].first, lists[i].second);
            lists[i].first->resize(lists[i].second);
        } else {
            util::reserveMapped(p.encirclingFaces, n);
            p.encirclingFaces.assign(n, -1);
        }
    });
}

// Fills the lists of faces [first, last), whose entries start after those of the faces before
// (before); the box receives the positions of their corners. False where the builder would refuse
// an index.
bool fillFaces(const Mesh& mesh, std::size_t uvSetCount, const TextureRegionRecords& regions,
               const std::vector<HoleSpan>& spans, std::size_t materialCount, bool ranged, moxx::Mesh::Payload& p,
               std::size_t first, std::size_t last, const FaceTotals& before, double low[3], double high[3]) {
    const std::size_t S = uvSetCount;

    // Where the next corner, hole, normal and texture index goes in the lists.
    std::uint32_t* const cornersBegin = p.indices[0].data();
    std::uint32_t* const holesBegin = p.indices[1].data();
    std::uint32_t* const normalsBegin = p.indices[3].data();
    std::uint32_t* corner = cornersBegin + before.corners;
    std::uint32_t* hole = holesBegin + before.holes;
    std::uint32_t* normal = normalsBegin + before.normals;
    std::array<std::uint32_t*, Mesh::UV_SET_COUNT> uvsBegin{}, uv{};
    for (std::size_t k = 0; k < S; ++k) {
        uvsBegin[k] = p.indices[4 + 2 * k].data();
        uv[k] = uvsBegin[k] + before.uvs[k];
    }

    const std::vector<double>& vertices = p.coords[0];
    // The range of a face is the last of the leading starts not past it, so it only moves on; from
    // 0 at the range's first face it moves to where it stood there.
    std::size_t rangesBegun = 0;
    const Mesh::IndexList& starts = mesh.faceRangeStarts;
    for (std::size_t j = first; j < last; ++j) {
        const Mesh::Polygon& face = mesh.faces[j];
        for (std::size_t k = 0; k < S; ++k) {
            p.offsets[3 + k][j] = static_cast<std::uint32_t>(uv[k] - uvsBegin[k]);
            p.counts[3 + k][j] = static_cast<std::uint32_t>(face.uvIndices[k].size());
            if (!copyList(face.uvIndices[k], mesh.uvSets[k].size(), uv[k]))
                return false;
            p.indices[5 + 2 * k][j] = k < regions.size() ? regions[k].faceRegions[j] : 0;
        }
        p.offsets[0][j] = static_cast<std::uint32_t>(corner - cornersBegin);
        p.counts[0][j] = static_cast<std::uint32_t>(face.vertexIndices.size());
        if (!copyList(face.vertexIndices, mesh.vertices.size(), corner))
            return false;

        p.offsets[1][j] = static_cast<std::uint32_t>(hole - holesBegin);
        if (!spans.empty() && spans[j].begin != NO_LIST) {
            for (std::size_t h = spans[j].begin; h < spans[j].begin + spans[j].length; ++h) {
                *hole++ = mesh.holes[h];
                p.encirclingFaces[mesh.holes[h]] = static_cast<std::int32_t>(j);
            }
            p.counts[1][j] = static_cast<std::uint32_t>(spans[j].length);
        } else {
            p.counts[1][j] = 0;
        }

        p.offsets[2][j] = static_cast<std::uint32_t>(normal - normalsBegin);
        p.counts[2][j] = static_cast<std::uint32_t>(face.normalIndices.size());
        if (!copyList(face.normalIndices, mesh.normals.size(), normal))
            return false;

        std::uint32_t material = 0;
        if (ranged) {
            while (rangesBegun < starts.size() && starts[rangesBegun] <= j)
                ++rangesBegun;
            material = rangesBegun == 0 ? 0 : static_cast<std::uint32_t>(rangesBegun - 1);
        }
        if (material >= materialCount)
            material = static_cast<std::uint32_t>(materialCount - 1);
        p.indices[2][j] = material;

        // Only vertices that faces use count for the box, added in face order as the builder does.
        // The values are finite; of two equal ones the earlier stays, as in the builder's box
        // (which decides the sign of a zero).
        for (const std::uint32_t i : face.vertexIndices)
            for (int a = 0; a < 3; ++a) {
                const double value = vertices[3 * static_cast<std::size_t>(i) + a];
                if (value < low[a])
                    low[a] = value;
                if (value > high[a])
                    high[a] = value;
            }
    }
    return true;
}

void addTotals(FaceTotals& sum, const FaceTotals& more) {
    sum.corners += more.corners;
    sum.holes += more.holes;
    sum.normals += more.normals;
    for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
        sum.uvs[k] += more.uvs[k];
}

// Faces per run of a shared conversion; smaller meshes are converted in one run.
constexpr std::size_t CONVERSION_RUN_FACES = 16384;

// Counts and fills the face lists in runs of faces on runPieces, or in one run without it (or
// with holes, whose claims span faces). The box is the fold of every run's in face order: a run's
// own fold from the same start keeps the first of equal values, as one fold over all faces does.
bool convertFaceLists(const Mesh& mesh, std::size_t S, const TextureRegionRecords& regions,
                      const std::vector<HoleSpan>& spans, std::size_t materialCount, bool ranged,
                      moxx::Mesh::Payload& p, const util::RunPieces* runPieces) {
    const std::size_t n = mesh.faces.size();
    const std::size_t runs =
        runPieces != nullptr && spans.empty() ? (n + CONVERSION_RUN_FACES - 1) / CONVERSION_RUN_FACES : 1;
    const auto firstOf = [&](std::size_t r) { return runs == 1 ? (r == 0 ? 0 : n) : std::min(n, r * CONVERSION_RUN_FACES); };
    std::vector<FaceTotals> counted(runs);
    std::vector<char> ok(runs, 1);
    const auto inRuns = [&](const std::function<void(std::size_t)>& run) {
        if (runs == 1)
            run(0);
        else
            (*runPieces)(runs, run);
    };
    inRuns([&](std::size_t r) { ok[r] = countFaces(mesh, S, spans, counted[r], firstOf(r), firstOf(r + 1)) ? 1 : 0; });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return false;
    std::vector<FaceTotals> before(runs);
    FaceTotals totals;
    for (std::size_t r = 0; r < runs; ++r) {
        before[r] = totals;
        addTotals(totals, counted[r]);
    }
    sizeFaceLists(n, S, totals, p, runs > 1 ? runPieces : nullptr);
    struct Box {
        double low[3];
        double high[3];
    };
    Box start;
    for (int a = 0; a < 3; ++a) {
        start.low[a] = p.boundingBox.getMin()[a];
        start.high[a] = p.boundingBox.getMax()[a];
    }
    std::vector<Box> boxes(runs, start);
    inRuns([&](std::size_t r) {
        ok[r] = fillFaces(mesh, S, regions, spans, materialCount, ranged, p, firstOf(r), firstOf(r + 1), before[r],
                          boxes[r].low, boxes[r].high)
                    ? 1
                    : 0;
    });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end())
        return false;
    Box box = start;
    for (const Box& b : boxes)
        for (int a = 0; a < 3; ++a) {
            if (b.low[a] < box.low[a])
                box.low[a] = b.low[a];
            if (b.high[a] > box.high[a])
                box.high[a] = b.high[a];
        }
    for (int a = 0; a < 3; ++a) {
        p.boundingBox.getMin()[a] = box.low[a];
        p.boundingBox.getMax()[a] = box.high[a];
    }
    return true;
}

} // namespace

std::shared_ptr<moxx::Mesh> convertFacesDirectly(const util::Mesh& mesh, std::size_t uvSetCount,
                                                 const TextureRegionRecords& regions, const double offset[3],
                                                 std::vector<std::shared_ptr<moxx::Material>>& materials, bool ranged,
                                                 const util::RunPieces* runPieces) {
    const std::size_t n = mesh.faces.size();
    if (n == 0 || !mesh.edges.empty() || !mesh.points.empty() || materials.empty() ||
        !regionsAcceptable(regions, uvSetCount, n))
        return nullptr;
    const std::vector<HoleSpan> spans = holeSpans(mesh.holes, n);
    auto p = std::make_unique<moxx::Mesh::Payload>();
    if (!fillCoords(mesh, uvSetCount, regions, offset, *p, n > CONVERSION_RUN_FACES ? runPieces : nullptr))
        return nullptr;
    if (!convertFaceLists(mesh, uvSetCount, regions, spans, materials.size(), ranged, *p, runPieces))
        return nullptr;
    p->name = util::StringUtils::fromUTF8(mesh.name);
    p->materials = std::move(materials);
    return std::make_shared<moxx::MeshImpl>(p.release());
}
