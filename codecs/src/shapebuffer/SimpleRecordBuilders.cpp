/*
 * Turns the faces of meshes into polygon, polyline and point records as byte buffers, with
 * optional per-mesh statistics. Each builder walks the meshes through forEachMesh, gathers the
 * converted vertices in a PointList and sizes the output buffer before the first byte is written.
 * The writing helpers then carry the offset returned by mpr::put from field to field, so the order
 * of the calls is the record layout. A builder that collects no points leaves the record bytes
 * empty but still reports statistics when writeLog is set.
 */
#include "mox/AttributeMap.h"
#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "shapebuffer/MultiPatchRecord.h"
#include "shapebuffer/RecordBuilders.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace mpr = common::mpr;

namespace shapebuffer {

namespace {

// The points and part starts of a polygon, polyline or multipoint record.
struct PointList {
    // Indices into points at which the parts begin; stays empty for point records.
    std::vector<std::int32_t> parts;
    std::vector<std::array<double, 3>> points;

    // The mesh's y becomes the record's z, and its negated z becomes the record's y. With scale 1
    // the vertex (1, 2, 3) is stored as (1, -3, 2).
    void add(const moxx::Mesh& mesh, std::uint32_t vertex, double scale) {
        const auto& v = mesh.getVertexCoords();
        points.push_back({v[3 * vertex] * scale, -v[3 * vertex + 2] * scale, v[3 * vertex + 1] * scale});
    }
    // Must run before the first add of a part, because it records the current point count: after
    // one closed triangle of 4 points the next part starts at 4.
    void startPart() { parts.push_back(static_cast<std::int32_t>(points.size())); }
};

// Faces counted per mesh over every mesh of the geometries.
struct MeshCounts {
    // Parallel to counts: the same index means the same mesh in both.
    std::vector<std::wstring> names;
    std::vector<std::int32_t> counts;
};

// Needs a buffer already sized by the caller and at least one point; with none, the box and the z
// range would keep their inverted start values.
void writeBoxAndPoints(std::vector<std::uint8_t>& out, std::size_t& at, const PointList& list, bool withParts) {
    const double largest = std::numeric_limits<double>::max();
    std::array<double, 4> box{largest, largest, -largest, -largest};
    double minZ = largest, maxZ = -largest;
    for (const auto& p : list.points) {
        box = {std::min(box[0], p[0]), std::min(box[1], p[1]), std::max(box[2], p[0]), std::max(box[3], p[1])};
        minZ = std::min(minZ, p[2]);
        maxZ = std::max(maxZ, p[2]);
    }
    for (const double b : box)
        at = mpr::put(out, at, b);
    if (withParts)
        at = mpr::put(out, at, static_cast<std::int32_t>(list.parts.size()));
    at = mpr::put(out, at, static_cast<std::int32_t>(list.points.size()));
    if (withParts)
        for (const std::int32_t start : list.parts)
            at = mpr::put(out, at, start);
    // The x, y pairs form one block and the z values another behind their own range, so the points
    // are walked once for each.
    for (const auto& p : list.points) {
        at = mpr::put(out, at, p[0]);
        at = mpr::put(out, at, p[1]);
    }
    at = mpr::put(out, at, minZ);
    at = mpr::put(out, at, maxZ);
    for (const auto& p : list.points)
        at = mpr::put(out, at, p[2]);
}

// A polygon or polyline record: 60 + 4 P + 24 N bytes.
std::vector<std::uint8_t> partRecord(std::int32_t shapeType, const PointList& list) {
    // The 60 bytes are the type (4), the box (32), two counts (8) and the z range (16). One closed
    // triangle has P = 1 and N = 4, which gives 60 + 4 + 96 = 160.
    std::vector<std::uint8_t> out(60 + 4 * list.parts.size() + 24 * list.points.size());
    std::size_t at = mpr::put(out, 0, shapeType);
    writeBoxAndPoints(out, at, list, true);
    return out;
}

void addStatistics(RecordOutput& out, const MeshCounts& counts, const wchar_t* totalKey, const wchar_t* listKey) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    b->setInt(L"Total Meshes", static_cast<std::int32_t>(counts.names.size()));
    std::int32_t total = 0;
    for (const std::int32_t c : counts.counts)
        total += c;
    b->setInt(totalKey, total);
    // Borrowed pointers into counts.names, which therefore has to outlive their use by the
    // builder.
    const auto names = textPointers(counts.names);
    b->setStringArray(L"Name", names.data(), names.size());
    b->setIntArray(listKey, counts.counts.data(), counts.counts.size());
    out.statistics.push_back({mox::CT_GEOMETRY, StatisticsMap(b->createAttributeMap())});
}

// Null geometries and meshes leave no entry, while a mesh in which visit finds nothing is still
// listed with a count of 0.
template <typename Visit> void forEachMesh(const Geometries& geometries, MeshCounts& counts, Visit visit) {
    for (const auto& geometry : geometries) {
        if (!geometry)
            continue;
        for (const auto& mesh : geometry->getMeshes()) {
            if (!mesh)
                continue;
            counts.names.push_back(mesh->getName());
            counts.counts.push_back(visit(*mesh));
        }
    }
}

// Faces of exactly n vertices of one mesh, each with its own part.
template <typename Each> std::int32_t facesOfSize(const moxx::Mesh& mesh, std::uint32_t n, Each each) {
    std::int32_t count = 0;
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f)
        if (mesh.getFaceVertexCount(f) == n) {
            each(f);
            ++count;
        }
    return count;
}

} // namespace

// The result points into the given strings and is valid only while that vector lives unchanged.
std::vector<const wchar_t*> textPointers(const std::vector<std::wstring>& texts) {
    std::vector<const wchar_t*> out;
    for (const auto& t : texts)
        out.push_back(t.c_str());
    return out;
}

RecordOutput buildPolygons(const Geometries& geometries, const BuildSettings& settings) {
    RecordOutput out;
    PointList list;
    MeshCounts counts;
    // Writes the vertices in reverse and repeats the first one written to close the ring: the face
    // 0, 1, 2 becomes 2, 1, 0, 2. Faces of up to two vertices enclose no area and add no part.
    const auto ring = [&](const moxx::Mesh& mesh, std::size_t face) {
        const std::uint32_t n = mesh.getFaceVertexCount(face);
        if (n <= 2)
            return;
        const std::uint32_t* v = mesh.getFaceVertexIndices(face);
        list.startPart();
        for (std::uint32_t k = n; k-- > 0;)
            list.add(mesh, v[k], settings.scale);
        list.add(mesh, v[n - 1], settings.scale);
    };
    forEachMesh(geometries, counts, [&](const moxx::Mesh& mesh) {
        for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
            // A hole is written right after the face that encircles it, so it is skipped here to
            // keep it from appearing twice.
            if (mesh.getFaceEncirclingFace(f) >= 0)
                continue;
            ring(mesh, f);
            const std::uint32_t* holes = mesh.getFaceHolesIndices(f);
            for (std::uint32_t h = 0; holes != nullptr && h < mesh.getFaceHolesCount(f); ++h)
                ring(mesh, holes[h]);
        }
        return static_cast<std::int32_t>(mesh.getFaceCount());
    });
    if (!list.parts.empty())
        out.bytes = partRecord(mpr::POLYGON_Z, list);
    if (settings.writeLog)
        addStatistics(out, counts, L"Total Polygons", L"Polygons");
    return out;
}

RecordOutput buildPolylines(const Geometries& geometries, const BuildSettings& settings) {
    RecordOutput out;
    PointList list;
    MeshCounts counts;
    forEachMesh(geometries, counts, [&](const moxx::Mesh& mesh) {
        // Each two-vertex face becomes a part of its own; segments that share a vertex are not
        // joined.
        return facesOfSize(mesh, 2, [&](std::size_t f) {
            const std::uint32_t* v = mesh.getFaceVertexIndices(f);
            list.startPart();
            list.add(mesh, v[0], settings.scale);
            list.add(mesh, v[1], settings.scale);
        });
    });
    if (!list.parts.empty())
        out.bytes = partRecord(mpr::POLYLINE_Z, list);
    if (settings.writeLog)
        addStatistics(out, counts, L"Total Polylines", L"Polylines");
    return out;
}

RecordOutput buildPoints(const Geometries& geometries, const BuildSettings& settings) {
    RecordOutput out;
    PointList list;
    MeshCounts counts;
    forEachMesh(geometries, counts, [&](const moxx::Mesh& mesh) {
        return facesOfSize(mesh, 1,
                           [&](std::size_t f) { list.add(mesh, mesh.getFaceVertexIndices(f)[0], settings.scale); });
    });
    // One point gets the compact record without box or count, several get a multipoint record.
    // Either way the HAS_Z flag is combined with the type, as z values are written.
    if (list.points.size() == 1) {
        out.bytes.resize(28);
        std::size_t at = mpr::put(out.bytes, 0, mpr::HAS_Z | static_cast<std::uint32_t>(mpr::POINT));
        for (const double c : list.points[0])
            at = mpr::put(out.bytes, at, c);
    } else if (list.points.size() > 1) {
        // This is the size of a part record without its part count: two points take 56 + 48 = 104
        // bytes.
        out.bytes.resize(56 + 24 * list.points.size());
        std::size_t at = mpr::put(out.bytes, 0, mpr::HAS_Z | static_cast<std::uint32_t>(mpr::MULTIPOINT));
        writeBoxAndPoints(out.bytes, at, list, false);
    }
    if (settings.writeLog)
        addStatistics(out, counts, L"Total Points", L"Points");
    return out;
}

} // namespace shapebuffer
