// Asset copies laid out along one texture-coordinate set: the face's texture polygon, its cells
// and their clip planes, and the clipped, bent copies with the marks that let neighbouring cells
// be welded.
#include "util/uv/AssetAlongUV.h"

#include "util/mesh/Mesh.h"
#include "util/poly2d/Polygon2d.h"
#include "util/poly2d/RectOutcodes.h"
#include "util/uv/FaceMappers.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

constexpr double SNAP_TO_INTEGER = 0.001;
constexpr double CORNER_TOLERANCE = 1e-5;
constexpr double DEGENERATE = 1e-25;
constexpr double MAX_DOUBLED_AREA = 20000.0;
constexpr double MAX_CELLS = 20000.0;
// Shared by the cell test, the snap to a clip plane and the merge during a cut.
constexpr float CLIP_TOLERANCE = 1e-5f;
constexpr float BORDER = 0.001f;
constexpr float WELD_TOLERANCE = 0.0032f;
// Compared with the asset's height after scaling; at or below it the asset is treated as a flat
// sheet.
constexpr double HEIGHT_LIMIT = 0.0032;

using Corners = std::vector<Mapper::Corner>;

double snapToInteger(double value) {
    const double nearest = std::nearbyint(value);
    // 0.9995 becomes 1 while 0.998 stays. Without this, a polygon meant to end on a cell border
    // could reach slightly past it and produce a sliver of a copy in the next cell.
    return std::fabs(value - nearest) < SNAP_TO_INTEGER ? nearest : value;
}

Vector3<double> toDouble(const Vector3<float>& v) {
    return {v.x, v.y, v.z};
}

// Drops corners that repeat a neighbour or lie on the line through their neighbours; after a drop
// the same position is looked at again with its new neighbours.
void removeDegenerateCorners(Corners& ring) {
    std::size_t i = 0;
    // Stops at two corners, which the caller then turns down as fewer than three.
    while (i < ring.size() && ring.size() >= 3) {
        const std::size_t n = ring.size();
        const Vector2<double>& prev = ring[(i + n - 1) % n].point;
        const Vector2<double>& cur = ring[i].point;
        const Vector2<double>& next = ring[(i + 1) % n].point;
        const double dx = next.x - prev.x, dz = next.y - prev.y;
        const double span = std::sqrt(dx * dx + dz * dz);
        // Neighbours that coincide make the corner a spike, and the division by span below would
        // break down.
        bool drop = span < CORNER_TOLERANCE || span <= DEGENERATE;
        // Distance of the corner from the line through its neighbours: for (0,0), (1,0), (2,0) the
        // cross product is 0 and span 2, so the middle corner goes. A corner equal to its
        // predecessor also gives 0.
        if (!drop)
            drop = std::fabs(dx * (cur.y - prev.y) - dz * (cur.x - prev.x)) / span < CORNER_TOLERANCE;
        if (drop)
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Starts inverted, from +infinity down to -infinity, so the first point sets all four sides. The
// initialisers read minX, which therefore has to stay the first member.
struct Box {
    double minX = std::numeric_limits<double>::infinity(), minZ = minX;
    double maxX = -minX, maxZ = -minX;
};

Box boxOf(const std::vector<Vector2<double>>& ring) {
    Box box;
    for (const Vector2<double>& p : ring) {
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minZ = std::min(box.minZ, p.y);
        box.maxZ = std::max(box.maxZ, p.y);
    }
    return box;
}

// A texture polygon whose cells cannot be walked: more cells than a face may fill, or cell
// indices beyond int32. A NaN corner counts too (the box would skip it, the cell walk would not).
bool hasUnboundedCells(const std::vector<Vector2<double>>& ring) {
    for (const Vector2<double>& p : ring)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return true;
    const Box box = boxOf(ring);
    const double lowest = std::numeric_limits<std::int32_t>::min();
    const double highest = std::numeric_limits<std::int32_t>::max();
    const double x0 = std::floor(box.minX), x1 = std::ceil(box.maxX);
    const double z0 = std::floor(box.minZ), z1 = std::ceil(box.maxZ);
    // Compared as doubles before any cast, since converting an out-of-range double to int32 is
    // undefined; collectUVCells casts these same bounds.
    if (x0 < lowest || x1 > highest || z0 < lowest || z1 > highest)
        return true;
    // Counts the cells of the bounding box, not those the polygon fills: 200 by 100 is just
    // allowed, 201 by 100 is not. The product is taken in double, so it cannot overflow an
    // integer.
    return (x1 - x0) * (z1 - z0) > MAX_CELLS;
}

double doubledSignedArea(const std::vector<Vector2<double>>& ring) {
    std::vector<Vector2<float>> points;
    for (const Vector2<double>& p : ring)
        points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    return Polygon2d(std::move(points)).getSignedArea();
}

// The face's texture polygon in the set: points, working-space positions and (when given) the
// vertex normals of its corners, cleaned. Empty when a corner has no coordinate in the set.
Corners texturePolygon(const Mesh& mesh, const Mesh::Polygon& face, std::size_t set,
                       const std::vector<Vector3<float>>& positions, const std::vector<Vector3<float>>& normals) {
    const Mesh::IndexList& uv = face.uvIndices[set];
    const Mesh::UVSet& coordinates = mesh.uvSets[set];
    Corners ring;
    // A face without coordinates in this set has a list of another length and ends up as an empty
    // ring.
    if (uv.size() != face.vertexIndices.size())
        return ring;
    for (std::size_t c = 0; c < uv.size(); ++c) {
        const std::uint32_t v = face.vertexIndices[c];
        if (uv[c] >= coordinates.size() || v >= positions.size())
            return {};
        Mapper::Corner corner;
        // The second coordinate is negated, which reverses the winding against the raw texture
        // coordinates. Cells, planes and the area sign all use this flipped plane.
        corner.point = {snapToInteger(coordinates[uv[c]].x), snapToInteger(-static_cast<double>(coordinates[uv[c]].y))};
        corner.position = toDouble(positions[v]);
        // An empty list means the caller wants no normals; otherwise there must be one per vertex.
        if (!normals.empty())
            corner.normal = toDouble(normals[v]);
        ring.push_back(corner);
    }
    removeDegenerateCorners(ring);
    return ring;
}

Vector2<float> toFloat(const Vector2<double>& p) {
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The asset prepared once per run: in the unit cube, without normals, with its border marks.
struct PreparedAsset {
    PreparedAsset(const Mesh& asset, const Matrix<float>& normalization, double height) : mesh(asset, normalization) {
        mesh.normals.clear();
        // All three lists lose their normal indices together with the normals, so that no index
        // points into the emptied array.
        for (Mesh::PolygonList* list : {&mesh.faces, &mesh.edges, &mesh.points})
            for (Mesh::Polygon& p : *list)
                p.normalIndices.clear();
        const AABB<float>& box = mesh.getBoundingBox();
        // The absolute value lets a negative height count as well. A box 1 high with height 0.003
        // stays below the limit, so its cuts are left open and its faces are not joined at the
        // end.
        hasHeight = std::fabs(static_cast<double>(box.max.y - box.min.y) * height) > HEIGHT_LIMIT;
        marks.resize(mesh.vertices.size());
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            const Vector3<float>& v = mesh.vertices[i];
            // Marks what lies within 0.001 of the unit cell's x and z sides, where a neighbouring
            // cell's copy can meet it. Height plays no part.
            marks[i] = v.x < BORDER || v.x > 1.f - BORDER || v.z < BORDER || v.z > 1.f - BORDER;
        }
    }

    Mesh mesh;
    VertexSelection marks;
    bool hasHeight = false;
};

// The run's output mesh and the marks of its vertices.
struct Output {
    explicit Output(const std::string& name) : mesh(std::make_unique<Mesh>(name)) {}

    // Keeps one mark per output vertex, in vertex order, which the final weld depends on. Vertices
    // beyond the end of pieceMarks count as unmarked.
    void append(const Mesh& piece, const VertexSelection& pieceMarks) {
        mesh->append(piece, true);
        for (std::size_t i = 0; i < piece.vertices.size(); ++i)
            marks.push_back(i < pieceMarks.size() && pieceMarks.test(i));
    }

    std::unique_ptr<Mesh> mesh;
    VertexSelection marks;
};

// One cell's copy: clipped by the cell's planes, turned to the face's winding, carried onto the
// face. False when nothing is left or a vertex cannot be mapped (then `mappingFailed`).
bool buildCellCopy(const PreparedAsset& prepared, const UVCellKey& cell, const std::vector<Plane>& planes,
                   bool counterClockwise, const Mapper& mapper, double height, Mesh& copy, VertexSelection& marks,
                   bool& mappingFailed) {
    // Both outputs are overwritten in full, so the caller can reuse them from cell to cell.
    copy = prepared.mesh;
    marks = prepared.marks;
    // Cell (2, -1) moves the unit asset to x 2..3 and z -1..0, the same plane the clip planes are
    // given in.
    const Vector3<float> offset(static_cast<float>(cell.first), 0.f, static_cast<float>(cell.second));
    for (Vector3<float>& v : copy.vertices)
        v += offset;
    copy.invalidateCaches();
    std::vector<float> distances;
    // A cell without planes lies wholly inside the polygon and keeps the complete asset.
    for (const Plane& plane : planes) {
        // Fills distances for the cut below, so it has to run again for each plane on the vertices
        // the previous cut left.
        copy.snapToPlane(distances, plane, CLIP_TOLERANCE);
        Mesh::CutOptions options;
        options.closeCut = prepared.hasHeight;
        options.mergeTolerance = CLIP_TOLERANCE;
        options.onCut = &marks;
        copy.cutByDistances(distances, options);
        if (copy.isEmpty())
            return false;
    }
    if (counterClockwise)
        copy.invertFaces();
    for (Vector3<float>& v : copy.vertices) {
        // The asset's height is still 0..1 up to here and is scaled only now. On failure the copy
        // is partly mapped and must be discarded, as the caller does.
        if (!mapper.map(v.x, v.z, static_cast<double>(v.y) * height, v)) {
            mappingFailed = true;
            return false;
        }
    }
    // Normals come last because both the winding and the bending change them.
    copy.updateFaceNormals();
    copy.invalidateCaches();
    return true;
}

} // namespace

// Works in two passes: each edge hands its plane to the cells it runs through, then cells no edge
// reached are added without planes if they lie inside. Entries are added to cells, which is not
// cleared. The edges must have a length above zero and the bounds must fit int32; the caller
// checks both beforehand.
void collectUVCells(const std::vector<Vector2<double>>& ring, double doubledArea, UVCellMap& cells) {
    const std::size_t n = ring.size();
    const double side = doubledArea >= 0.0 ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k) {
        const Vector2<double>& a = ring[k];
        const Vector2<double>& b = ring[(k + 1) % n];
        const double dx = b.x - a.x, dz = b.y - a.y;
        const double length = std::sqrt(dx * dx + dz * dz);
        Plane plane;
        // The left-hand normal, flipped for clockwise rings, so it points into the polygon either
        // way. For the edge (0,0)-(2,0) of a counter-clockwise ring it is (0,1) with d = 0, and
        // the inner point (1,1) gives +1.
        const double nx = -dz / length * side, nz = dx / length * side;
        plane.normal = {static_cast<float>(nx), 0.f, static_cast<float>(nz)};
        plane.d = static_cast<float>(-(nx * a.x + nz * a.y));
        const Vector2<float> fa = toFloat(a), fb = toFloat(b);
        // The range is half open: x from 0.5 to 2.3 covers cells 0, 1 and 2. An edge lying exactly
        // on a grid line, say x = 2, gives floor 2 and ceil 2 and so no cells, which fits because
        // the copies end there anyway.
        const auto i0 = static_cast<std::int32_t>(std::floor(std::min(a.x, b.x)));
        const auto i1 = static_cast<std::int32_t>(std::ceil(std::max(a.x, b.x)));
        const auto j0 = static_cast<std::int32_t>(std::floor(std::min(a.y, b.y)));
        const auto j1 = static_cast<std::int32_t>(std::ceil(std::max(a.y, b.y)));
        for (std::int32_t i = i0; i < i1; ++i) {
            for (std::int32_t j = j0; j < j1; ++j) {
                const Rect2f rect{static_cast<float>(i), static_cast<float>(j), static_cast<float>(i) + 1.f,
                                  static_cast<float>(j) + 1.f};
                const std::uint8_t ca = computeRectOutcode(rect, fa, CLIP_TOLERANCE);
                const std::uint8_t cb = computeRectOutcode(rect, fb, CLIP_TOLERANCE);
                if (!segmentMissesRect(rect, fa, fb, ca, cb))
                    cells[{i, j}].push_back(plane);
            }
        }
    }
    std::vector<Vector2<float>> points;
    for (const Vector2<double>& p : ring)
        points.push_back(toFloat(p));
    const Polygon2d polygon(std::move(points));
    const Box box = boxOf(ring);
    const auto i1 = static_cast<std::int32_t>(std::ceil(box.maxX));
    const auto j1 = static_cast<std::int32_t>(std::ceil(box.maxZ));
    // No edge passes through the cells still absent, so the centre speaks for the whole cell. The
    // exact unit square gets its single cell here: its four edges lie on grid lines and add
    // nothing, and the asset is used uncut.
    for (auto i = static_cast<std::int32_t>(std::floor(box.minX)); i < i1; ++i)
        for (auto j = static_cast<std::int32_t>(std::floor(box.minZ)); j < j1; ++j)
            if (cells.find({i, j}) == cells.end() &&
                polygon.contains({static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f}))
                cells.emplace(UVCellKey{i, j}, std::vector<Plane>());
}

// Returns null when the set does not exist or nothing is left to show. Faces that cannot be
// covered are skipped and only add a flag to problems, which is never reset here, so the caller
// has to initialise it.
std::unique_ptr<Mesh> mapAssetMeshAlongUV(const Mesh& asset, const Matrix<float>& normalization, std::size_t set,
                                          const Mesh& shapeMesh, const Matrix<float>& workingSpace, double height,
                                          bool useNormals, std::uint32_t& problems) {
    Output out(asset.name);
    if (set >= shapeMesh.uvSets.size())
        return nullptr;

    std::vector<Vector3<float>> positions;
    positions.reserve(shapeMesh.vertices.size());
    for (const Vector3<float>& v : shapeMesh.vertices)
        positions.push_back(workingSpace.transformPoint(v));
    const Mesh::HoleMap holeMap(shapeMesh.holes);
    std::vector<Vector3<float>> normals;
    if (useNormals) {
        std::vector<Mesh::IndexList> incidence;
        shapeMesh.buildVertexPolygonLists(incidence);
        shapeMesh.computeVertexNormalsFromFaces(holeMap, incidence, normals);
        // The cofactor matrix carries normals; for a scale and translation it is the adjugate.
        const Matrix<float> cofactors = workingSpace.cofactorMatrix();
        for (Vector3<float>& n : normals) {
            // The cofactors also scale the vector, hence the normalisation after it.
            n = cofactors.transformDirection(n);
            n.normalize();
        }
    }

    const PreparedAsset prepared(asset, normalization, height);
    Mesh copy;
    VertexSelection copyMarks;
    for (std::size_t f = 0; f < shapeMesh.faces.size(); ++f) {
        // A face registered as a hole has an outer face and gets no copies of its own.
        if (holeMap.findOuterFace(static_cast<std::uint32_t>(f)) != Mesh::HOLE_END)
            continue;
        const Corners ring = texturePolygon(shapeMesh, shapeMesh.faces[f], set, positions, normals);
        if (ring.size() < 3) {
            problems |= ALONG_UV_NO_RANGE;
            continue;
        }
        // Counted after cleaning, so a five-cornered face with one corner on a straight side still
        // passes as a quad. The two mappers below take three and four corners.
        if (ring.size() > 4) {
            problems |= ALONG_UV_NOT_TRI_OR_QUAD;
            continue;
        }
        std::vector<Vector2<double>> points;
        for (const Mapper::Corner& c : ring)
            points.push_back(c.point);
        const double area = doubledSignedArea(points);
        if (std::fabs(area) < DEGENERATE) {
            problems |= ALONG_UV_NO_RANGE;
            continue;
        }
        // Must come before collectUVCells, whose casts and loops rely on finite, bounded corners.
        // A NaN area passes both comparisons, but the finiteness test catches the corners behind
        // it.
        if (std::fabs(area) > MAX_DOUBLED_AREA || hasUnboundedCells(points)) {
            problems |= ALONG_UV_TOO_MANY_RANGES;
            continue;
        }
        const bool counterClockwise = area >= 0.0;
        UVCellMap cells;
        collectUVCells(points, area, cells);
        std::unique_ptr<Mapper> mapper;
        if (ring.size() == 3)
            mapper = std::make_unique<BarycentricMapper>(ring, useNormals);
        else
            mapper = std::make_unique<BilinearMapper>(ring, useNormals, counterClockwise);
        // A cell clipped away entirely is no problem and stays silent; a mapping failure is
        // flagged, and the remaining cells still go through.
        for (const auto& [cell, planes] : cells) {
            bool mappingFailed = false;
            if (buildCellCopy(prepared, cell, planes, counterClockwise, *mapper, height, copy, copyMarks,
                              mappingFailed))
                out.append(copy, copyMarks);
            else if (mappingFailed)
                problems |= ALONG_UV_MAPPING_ERROR;
        }
    }

    Mesh& result = *out.mesh;
    if (result.isEmpty())
        return nullptr;
    // A negative height mirrors the copies through the face, which turns them inside out.
    if (height < 0.0)
        result.invertFaces();
    // Takes the collected marks, so it has to run while they still match the vertices one to one.
    result.mergeVertices(WELD_TOLERANCE, 0, 0, false, nullptr, false, false, &out.marks);
    if (prepared.hasHeight)
        result.joinFacesAcrossSharedEdges(0);
    // Checked again because welding and joining can change the mesh after the first test.
    if (result.isEmpty())
        return nullptr;
    // The move is needed: mesh is a member of out, not a local variable, so it would not be moved
    // implicitly.
    return std::move(out.mesh);
}

} // namespace util
