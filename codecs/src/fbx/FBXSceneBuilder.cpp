// Scene content of one batch: the scene with its information, units and animation stack, the
// node tree by mesh granularity, and the meshes with polygons, holes, normals and UV layers.
#include "fbx/FBXEncodeState.h"

#include "common/EncoderOptions.h"
#include "fbx/file/ArrayPacking.h"
#include "moxx/DataBackend.h"
#include "moxx/EncodeTasks.h"
#include "moxx/GenerateContext.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/StatusException.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <cmath>

namespace o = common::options;
using fbx::out::LayerElement;

namespace {

// Callers log the cause first, because the status alone does not tell which node or mesh failed.
[[noreturn]] void encodeFailed() {
    throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
}

// The fetched geometry, once the scene holds its copy, freed an instance a piece.
void releaseInstances(FBXEncodeState& state, std::vector<moxx::EncodePreparator::FinalizedInstance>& instances) {
    // With no task runner or a single instance nothing is freed here; the vector then frees its
    // content when buildScene returns.
    if (state.encodeTasks == nullptr || instances.size() < 2)
        return;
    // Overwriting an instance with an empty one drops what it held. Each task touches only its own
    // index, so no lock is needed.
    state.encodeTasks->run(instances.size(),
                           [&](std::size_t k) { instances[k] = moxx::EncodePreparator::FinalizedInstance(); });
}

// What one fill piece writes of a mesh. Each piece writes arrays of its own, so that the arrays
// of every mesh are filled and compressed side by side.
enum FillPart : std::size_t { POLYGONS, NORMALS, UV_SETS, CONTROL_POINTS, FILL_PARTS };

// One unit of parallel work, a single part of a single mesh. The mesh number indexes fills,
// layouts and vertexIndices alike.
struct FillPiece {
    std::size_t mesh;
    FillPart part;
    std::uint64_t bytes; // about the element bytes it writes
    bool packAhead;      // its arrays are compressed for the binary writer once filled
};

// Element bytes a file compresses ahead of its document at most: the writer's own batch, so that
// what waits for the writer stays within what the writer would hold.
constexpr std::uint64_t PACK_AHEAD_BYTES = std::uint64_t(64) << 20;

// Face order of one mesh, worked out once and shared by its pieces, so that the arrays with one
// entry per corner agree. holeFlags runs parallel to order, and corners is the sum of the vertex
// counts over order.
struct MeshLayout {
    bool holeMode = false;
    std::vector<std::size_t> order;
    std::vector<bool> holeFlags;
    std::uint64_t corners = 0;
};

std::size_t uvSetCount(const moxx::Mesh& mesh, bool onlyFirst) {
    return onlyFirst ? std::min<std::size_t>(mesh.getUVSetsCount(), 1) : mesh.getUVSetsCount();
}

// About the element bytes of the part's arrays, from the source mesh; 0 for a part without any.
std::uint64_t elementBytes(const moxx::Mesh& mesh, std::uint64_t corners, FillPart part, bool indexedNormals, bool uvs,
                           bool onlyFirstUVs) {
    switch (part) {
    case POLYGONS: return 4 * corners;
    case NORMALS: {
        const std::uint64_t normals = mesh.getVertexNormalsCoords().size();
        // Fewer than three coordinates make no normal. writeNormals stops at the same bound, and
        // the 0 lets fillMeshes drop the piece.
        if (normals < 3)
            return 0;
        // The variable normals counts coordinates of 8 bytes each. With 12 coordinates and 24
        // corners, indexed normals take 8 * 12 + 4 * 24 = 192 bytes and direct ones 24 * 24 = 576.
        // Face normals that writeNormals may append are not counted.
        return indexedNormals ? 8 * normals + 4 * corners : 24 * corners;
    }
    case UV_SETS: {
        if (!uvs)
            return 0;
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < uvSetCount(mesh, onlyFirstUVs); ++i)
            if (!mesh.getUVCoords(i).empty())
                bytes += 8 * mesh.getUVCoords(i).size() + 4 * corners;
        return bytes;
    }
    case CONTROL_POINTS: return 8 * mesh.getVertexCoords().size();
    case FILL_PARTS: break;
    }
    return 0;
}

std::size_t cornerCount(const moxx::Mesh& mesh, const std::vector<std::size_t>& order) {
    std::size_t corners = 0;
    for (const std::size_t f : order)
        corners += mesh.getFaceVertexCount(f);
    return corners;
}

// Only an element with INDEX_TO_DIRECT has an index array to pack. fillMeshes runs the compression
// itself afterwards, through packPiece and joinPiece.
void packElementAhead(fbx::ArrayPacking& packing, LayerElement& element) {
    element.directPacked = fbx::packAhead(packing, element.direct);
    if (element.reference == LayerElement::INDEX_TO_DIRECT)
        element.indexPacked = fbx::packAhead(packing, element.index);
}

} // namespace

namespace fbxencode {

// The faces in writing order: every face that is no hole, in hole mode followed by its holes.
std::vector<std::size_t> faceOrder(const moxx::Mesh& mesh, bool holeMode, std::vector<bool>* holeFlags) {
    std::vector<std::size_t> order;
    order.reserve(mesh.getFaceCount());
    // If face 0 has face 2 as its hole and face 1 stands alone, hole mode gives the order 0, 2, 1
    // with the flags false, true, false. Without hole mode the order is 0, 1 and face 2 is left
    // out.
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
        if (mesh.getFaceEncirclingFace(f) >= 0)
            continue;
        order.push_back(f);
        if (holeFlags != nullptr)
            holeFlags->push_back(false);
        if (!holeMode)
            continue;
        const std::uint32_t* holes = mesh.getFaceHolesIndices(f);
        for (std::uint32_t h = 0; h < mesh.getFaceHolesCount(f); ++h) {
            order.push_back(holes[h]);
            if (holeFlags != nullptr)
                holeFlags->push_back(true);
        }
    }
    return order;
}

// Adds the faces in the given order. order and holeFlags must come from the same faceOrder call,
// and layer 0 must exist. In hole mode that layer also gets one value per polygon, 1 for a hole
// and 0 for any other face.
void writePolygons(const moxx::Mesh& mesh, fbx::out::Mesh& out, bool holeMode, const std::vector<std::size_t>& order,
                   const std::vector<bool>& holeFlags) {
    out.reservePolygons(order.size(), cornerCount(mesh, order));
    fbx::out::Layer& layer0 = *out.layer(0);
    if (holeMode) {
        layer0.holes = std::make_unique<LayerElement>();
        layer0.holes->mapping = LayerElement::BY_POLYGON;
        layer0.holes->direct.assign(mesh.getFaceCount(), 0.0);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t f = order[k];
        out.beginPolygon();
        const std::uint32_t* vertices = mesh.getFaceVertexIndices(f);
        for (std::uint32_t c = 0; c < mesh.getFaceVertexCount(f); ++c)
            out.addPolygon(static_cast<std::int32_t>(vertices[c]));
        out.endPolygon();
        // The flag goes to the polygon counted last, not to position k. The size test keeps the
        // write inside the array, whose length is the mesh's face count and not that of order.
        if (holeMode && out.polygonCount() > 0 && out.polygonCount() - 1 < layer0.holes->direct.size())
            layer0.holes->direct[out.polygonCount() - 1] = holeFlags[k] ? 1.0 : 0.0;
    }
}

// Writes one normal per corner, in the corner order of writePolygons. The indexed form keeps the
// source normals as they are and appends face normals behind them; the direct form spells out
// three doubles for each corner.
void writeNormals(const moxx::Mesh& mesh, fbx::out::Mesh& out, bool indexed, const std::vector<std::size_t>& order) {
    const std::vector<double>& normals = mesh.getVertexNormalsCoords();
    if (normals.size() < 3)
        return;
    auto e = std::make_unique<LayerElement>();
    e->mapping = LayerElement::BY_POLYGON_VERTEX;
    e->reference = indexed ? LayerElement::INDEX_TO_DIRECT : LayerElement::DIRECT;
    const std::size_t normalCount = normals.size() / 3;
    const std::size_t corners = cornerCount(mesh, order);
    if (indexed) {
        // An incomplete normal at the end is cut off: 10 coordinates give 3 normals and 9 copied
        // values.
        e->direct.assign(normals.begin(), normals.begin() + static_cast<std::ptrdiff_t>(3 * normalCount));
        e->index.reserve(corners);
    } else {
        e->direct.reserve(3 * corners);
    }
    for (const std::size_t f : order) {
        const std::uint32_t corners = mesh.getFaceVertexCount(f);
        const std::uint32_t given = mesh.getFaceVertexNormalCount(f);
        const std::uint32_t* indices = mesh.getFaceVertexNormalIndices(f);
        // A face without normals of its own gets its face normal, so that every corner has one.
        std::int32_t faceNormalIndex = -1;
        std::array<double, 3> faceNormal{};
        if (given < corners) {
            faceNormal = fbxencode::faceNormal(mesh, f);
            if (indexed) {
                // Taken before the insertion, the count is the index of the new normal: 9 doubles
                // hold the normals 0 to 2, so the appended one is number 3. Each face that needs a
                // normal appends its own, even if an equal one exists.
                faceNormalIndex = static_cast<std::int32_t>(e->direct.size() / 3);
                e->direct.insert(e->direct.end(), faceNormal.begin(), faceNormal.end());
            }
        }
        for (std::uint32_t c = 0; c < corners; ++c) {
            // The given normals serve the first corners. A face with four corners and three usable
            // normals takes those three and its face normal for the last corner.
            const bool own = c < given && indices[c] < normalCount;
            if (indexed) {
                e->index.push_back(own ? static_cast<std::int32_t>(indices[c]) : faceNormalIndex);
            } else if (own) {
                e->direct.insert(e->direct.end(), normals.begin() + 3 * indices[c],
                                 normals.begin() + 3 * indices[c] + 3);
            } else {
                e->direct.insert(e->direct.end(), faceNormal.begin(), faceNormal.end());
            }
        }
    }
    out.layer(0)->normals = std::move(e);
}

// Puts set i on layer i. A set without coordinates leaves its layer without UVs, so that the sets
// after it keep their numbers.
void writeUVSets(const moxx::Mesh& mesh, fbx::out::Mesh& out, bool onlyFirst, const std::vector<std::size_t>& order) {
    for (std::size_t i = 0; i < uvSetCount(mesh, onlyFirst); ++i) {
        fbx::out::Layer* layer = out.layer(i);
        // fillMeshes has already made the layers, which matters because another piece may be using
        // the same mesh's layers at this moment; creating one during the fill would change the
        // list under it.
        if (layer == nullptr)
            layer = out.layer(out.createLayer());
        const std::vector<double>& uvs = mesh.getUVCoords(i);
        if (uvs.empty())
            continue;
        auto e = std::make_unique<LayerElement>();
        e->name = "uvSet" + std::to_string(i);
        e->mapping = LayerElement::BY_POLYGON_VERTEX;
        e->reference = LayerElement::INDEX_TO_DIRECT;
        // Two values make one coordinate pair and an odd one at the end is dropped: 7 values give
        // 3 pairs.
        const std::size_t uvCount = uvs.size() / 2;
        e->direct.assign(uvs.begin(), uvs.begin() + static_cast<std::ptrdiff_t>(2 * uvCount));
        e->index.reserve(cornerCount(mesh, order));
        for (const std::size_t f : order) {
            const std::uint32_t corners = mesh.getFaceVertexCount(f);
            const std::uint32_t given = mesh.getFaceUVCount(f, i);
            const std::uint32_t* indices = mesh.getFaceUVIndices(f, i);
            // -1 marks a corner without coordinates in this set ("unmapped").
            for (std::uint32_t c = 0; c < corners; ++c)
                e->index.push_back(c < given && indices[c] < uvCount ? static_cast<std::int32_t>(indices[c]) : -1);
        }
        layer->uvs = std::move(e);
    }
}

// Newell's method: every edge adds a term to the normal, so a concave or slightly bent polygon
// still gets a sensible result. For (0,0,0), (1,0,0), (0,1,0) only the second edge contributes, z
// = (1 - 0) * (0 + 1) = 1, which gives (0, 0, 1).
std::array<double, 3> faceNormal(const moxx::Mesh& mesh, std::size_t face) {
    const std::vector<double>& v = mesh.getVertexCoords();
    const std::uint32_t* indices = mesh.getFaceVertexIndices(face);
    const std::uint32_t n = mesh.getFaceVertexCount(face);
    double x = 0, y = 0, z = 0;
    for (std::uint32_t c = 0; c < n; ++c) {
        const std::size_t a = 3 * static_cast<std::size_t>(indices[c]);
        const std::size_t b = 3 * static_cast<std::size_t>(indices[(c + 1) % n]);
        // Skips an edge whose vertex lies outside the coordinate array; the remaining edges still
        // count.
        if (a + 2 >= v.size() || b + 2 >= v.size())
            continue;
        x += (v[a + 1] - v[b + 1]) * (v[a + 2] + v[b + 2]);
        y += (v[a + 2] - v[b + 2]) * (v[a] + v[b]);
        z += (v[a] - v[b]) * (v[a + 1] + v[b + 1]);
    }
    const double length = std::sqrt(x * x + y * y + z * z);
    // Faces without area or without vertices have no direction and get the y axis. The negated
    // comparison sends NaN the same way, which length <= 1e-25 would not.
    if (!(length > 1e-25))
        return {0.0, 1.0, 0.0};
    return {x / length, y / length, z / length};
}

// Names are made unique within state.nodeNamespace, so this is called once for each node that is
// created.
std::string nodeNameUtf8(FBXEncodeState& state, const std::wstring& name) {
    return util::StringUtils::toUTF8(
        state.names.legalizedAndUniquified(name, moxx::NamePreparator::ENTITY_GROUP, state.nodeNamespace));
}

// Splits a 4x4 matrix, stored column by column, into translation, rotation in degrees and scale. A
// shorter vector leaves the node's transform untouched. The axes are expected at right angles,
// since these three parts cannot express a shear.
void setNodeTransform(fbx::out::Node& node, const std::vector<double>& t) {
    if (t.size() < 16)
        return;
    double axes[3][3];
    fbx::Vec3 scale{};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            axes[c][r] = t[static_cast<std::size_t>(4 * c + r)];
        // The scale of an axis is the length of its column: (0, 2, 0) gives 2.
        scale[static_cast<std::size_t>(c)] =
            std::sqrt(axes[c][0] * axes[c][0] + axes[c][1] * axes[c][1] + axes[c][2] * axes[c][2]);
    }
    // The determinant is negative when the axes are mirrored, which the column lengths cannot
    // show. A mirror in y has the lengths (1, 1, 1); it becomes the scale (-1, 1, 1) with a half
    // turn about z.
    const double det = axes[0][0] * (axes[1][1] * axes[2][2] - axes[1][2] * axes[2][1]) -
                       axes[1][0] * (axes[0][1] * axes[2][2] - axes[0][2] * axes[2][1]) +
                       axes[2][0] * (axes[0][1] * axes[1][2] - axes[0][2] * axes[1][1]);
    if (det < 0)
        scale[0] = -scale[0]; // a mirror: one negative scale keeps the rest a rotation
    double r[3][3];           // r[row][col]
    // A column of scale 0 has no direction, so it takes the identity column instead of a division
    // by zero.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r[row][c] = scale[static_cast<std::size_t>(c)] != 0.0 ? axes[c][row] / scale[static_cast<std::size_t>(c)]
                                                                  : (row == c ? 1.0 : 0.0);
    // r = Rz(c) * Ry(b) * Rx(a)
    constexpr double DEGREES = 180.0 / 3.14159265358979323846;
    // Rounding can push the value slightly past 1, where asin returns NaN.
    const double sb = std::clamp(-r[2][0], -1.0, 1.0);
    const double b = std::asin(sb);
    double a = 0;
    double c = 0;
    if (std::abs(sb) < 1.0 - 1e-12) {
        // Away from the poles both angles follow from the matrix. For a quarter turn about z,
        // r[1][0] is 1 and r[0][0] is 0, so c is 90 degrees while a and b are 0.
        a = std::atan2(r[2][1], r[2][2]);
        c = std::atan2(r[1][0], r[0][0]);
    } else {
        // With b at 90 or -90 degrees the x and z rotations turn about the same axis and cannot be
        // told apart. c stays 0 and a takes up the whole turn.
        a = std::atan2(-r[1][2], r[1][1]);
    }
    node.lclTranslation = {t[12], t[13], t[14]};
    node.lclRotation = {a * DEGREES, b * DEGREES, c * DEGREES};
    node.lclScaling = scale;
}

// Creates the meshes of an instance without their arrays and queues them for fillMeshes. The queue
// holds plain pointers to the source meshes, so the instances must stay alive until fillMeshes has
// run.
void createMeshes(FBXEncodeState& state, const moxx::EncodePreparator::FinalizedInstance& instance,
                  std::vector<fbx::out::Mesh*>& out) {
    const FBXEncodeOptions& opt = state.options;
    for (const std::shared_ptr<moxx::Mesh>& source : instance.getGeometry()->getMeshes()) {
        const moxx::Mesh& mesh = *source;
        fbx::out::Mesh& m = state.scene->createMesh(util::StringUtils::toUTF8(mesh.getName()));
        // Layer 0 has to exist from here on: the material element below goes there, and
        // writePolygons and writeNormals use it unchecked.
        if (m.layer(0) == nullptr)
            m.createLayer();
        // One index of 0 for the entire mesh selects the node's first material, the one that
        // addMeshNode attaches.
        auto materials = std::make_unique<LayerElement>();
        materials->mapping = LayerElement::ALL_SAME;
        materials->reference = LayerElement::INDEX_TO_DIRECT;
        materials->index = {0};
        m.layer(0)->materials = std::move(materials);

        if (opt.writeLog) {
            // Pushed in the order in which buildScene appends to sceneMeshes, whose positions it
            // uses when it counts mesh nodes in the log.
            state.log.meshNames.push_back(mesh.getName());
            state.log.meshPolygonCounts.push_back(static_cast<std::int32_t>(mesh.getFaceCount()));
        }
        state.meshFills.push_back({&mesh, &m});
        out.push_back(&m);
    }
}

// Fills the queued meshes in stages: face layouts, missing UV layers, the arrays, then their
// compression and joining. Each stage reads what the one before it produced, so their order is
// fixed. Without a task runner in the state the work goes to the runner for the calling thread.
void fillMeshes(FBXEncodeState& state) {
    const FBXEncodeOptions& opt = state.options;
    std::vector<FBXEncodeState::MeshFill> fills = std::move(state.meshFills);
    // A moved-from vector has no guaranteed content; clearing it makes sure that the next batch
    // starts with an empty queue.
    state.meshFills.clear();
    if (fills.empty())
        return;
    moxx::EncodeTasks& tasks = state.encodeTasks != nullptr ? *state.encodeTasks : moxx::EncodeTasks::onCallingThread();
    std::vector<MeshLayout> layouts(fills.size());
    // Each task writes only the layout of its own index, in a vector that already has its final
    // size.
    tasks.run(fills.size(), [&](std::size_t k) {
        const moxx::Mesh& mesh = *fills[k].source;
        MeshLayout& layout = layouts[k];
        // Holes are written as polygons of their own only if the mesh has some, the option passes
        // them on and no triangulation is asked for.
        layout.holeMode = !opt.triangulateMeshes && opt.facesWithHoles == o::HOLES_PASS && mesh.getHolesCount() > 0;
        layout.order = faceOrder(mesh, layout.holeMode, &layout.holeFlags);
        for (const std::size_t f : layout.order)
            layout.corners += mesh.getFaceVertexCount(f);
    });

    // The UV layers are made here, so that the pieces only fill layers that exist.
    const bool uvs = opt.textureCoordinates != o::UVS_NONE;
    const bool onlyFirstUVs = opt.textureCoordinates == o::UVS_FIRST;
    for (const FBXEncodeState::MeshFill& fill : fills) {
        const std::size_t sets = uvs ? uvSetCount(*fill.source, onlyFirstUVs) : 0;
        // Going up from 0 makes each new layer the one that is missing; createMeshes has already
        // supplied layer 0.
        for (std::size_t i = 0; i < sets; ++i)
            if (fill.mesh->layer(i) == nullptr)
                fill.mesh->createLayer();
    }

    const bool indexedNormals = opt.normalsIndexing == FBXEncodeOptions::INDEXED;
    const bool binary = opt.fileType == FBXEncodeOptions::BINARY;
    std::vector<FillPiece> pieces;
    pieces.reserve(FILL_PARTS * fills.size());
    for (std::size_t k = 0; k < fills.size(); ++k)
        for (std::size_t part = 0; part < FILL_PARTS; ++part) {
            FillPiece piece{k, static_cast<FillPart>(part),
                            elementBytes(*fills[k].source, layouts[k].corners, static_cast<FillPart>(part),
                                         indexedNormals, uvs, onlyFirstUVs),
                            false};
            // Normals and UV pieces without bytes have nothing to write. Polygons and control
            // points stay in the list even when empty, so those parts are set up for every mesh.
            if (piece.bytes == 0 && (piece.part == NORMALS || piece.part == UV_SETS))
                continue;
            // In writing order while the file's allowance lasts.
            piece.packAhead = binary && state.packedAheadBytes + piece.bytes <= PACK_AHEAD_BYTES;
            // The sum lives in the state, so it carries over from one call to the next. A piece
            // that does not fit adds nothing: with 60 MiB used, one of 10 MiB is refused, yet a
            // following one of 3 MiB still fits below 64.
            if (piece.packAhead)
                state.packedAheadBytes += piece.bytes;
            pieces.push_back(piece);
        }
    // The longest first, so that none starts when the others are done.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const FillPiece& a, const FillPiece& b) { return a.bytes > b.bytes; });

    // The polygons' vertex indices are made for the writer; those packed ahead are kept until
    // they are.
    std::vector<std::vector<std::int32_t>> vertexIndices(fills.size());
    // Pieces of the same mesh may run at the same time. This works because each part writes
    // members of its own: control points, polygons with their hole values, the normals of layer 0,
    // or the UVs of the layers. A new part has to keep to this split.
    tasks.run(pieces.size(), [&](std::size_t i) {
        const FillPiece& piece = pieces[i];
        const moxx::Mesh& mesh = *fills[piece.mesh].source;
        fbx::out::Mesh& m = *fills[piece.mesh].mesh;
        const MeshLayout& layout = layouts[piece.mesh];
        switch (piece.part) {
        case CONTROL_POINTS: {
            const std::vector<double>& coords = mesh.getVertexCoords();
            // Coordinates that do not complete a point are dropped: 11 values give 3 points.
            const std::size_t points = coords.size() / 3;
            m.initControlPoints(points);
            std::copy(coords.begin(), coords.begin() + static_cast<std::ptrdiff_t>(3 * points),
                      m.controlPoints().begin());
            break;
        }
        case POLYGONS:
            writePolygons(mesh, m, layout.holeMode, layout.order, layout.holeFlags);
            if (piece.packAhead)
                vertexIndices[piece.mesh] = m.polygonVertexIndices();
            break;
        case NORMALS:
            writeNormals(mesh, m, indexedNormals, layout.order);
            break;
        case UV_SETS:
            writeUVSets(mesh, m, onlyFirstUVs, layout.order);
            break;
        case FILL_PARTS: break;
        }
    });

    // The filled arrays are deflated in pieces of equal size, so that every thread has its share
    // of each file's one long compression.
    fbx::ArrayPacking packing;
    // Starts after the filling has ended, so the arrays handed to packAhead no longer change.
    // Pieces beyond the allowance are passed over and keep only their plain arrays.
    for (const FillPiece& piece : pieces) {
        if (!piece.packAhead)
            continue;
        fbx::out::Mesh& m = *fills[piece.mesh].mesh;
        switch (piece.part) {
        case CONTROL_POINTS: m.pointsPacked = fbx::packAhead(packing, m.controlPoints()); break;
        case POLYGONS: m.cornersPacked = fbx::packAhead(packing, vertexIndices[piece.mesh]); break;
        case NORMALS:
            if (m.layer(0)->normals)
                packElementAhead(packing, *m.layer(0)->normals);
            break;
        // Goes through all layers of the mesh, as one piece covers all its UV sets; layers whose
        // set had no coordinates carry none.
        case UV_SETS:
            for (const auto& layer : m.allLayers())
                if (layer->uvs)
                    packElementAhead(packing, *layer->uvs);
            break;
        case FILL_PARTS: break;
        }
    }
    // Every packPiece comes before beginJoin, and beginJoin before the first joinPiece: where a
    // stream goes depends on the compressed lengths of those before it.
    tasks.run(packing.pieceCount(), [&](std::size_t k) { packing.packPiece(k); });
    // Joined on the workers too: one thread copying every stream into place held the rest idle.
    packing.beginJoin();
    tasks.run(packing.pieceCount(), [&](std::size_t k) { packing.joinPiece(k); });
}

// Creates a node for a mesh, gives it exactly one material and hangs it under the parent. The same
// mesh may be passed for several nodes, which is how instances share it. If a step is refused, the
// cause is logged and the batch ends with an exception.
fbx::out::Node& addMeshNode(FBXEncodeState& state, fbx::out::Node& parent, const std::string& nodeName,
                            fbx::out::Mesh& mesh, const std::shared_ptr<moxx::Material>& material) {
    fbx::out::Node& node = state.scene->createNode(nodeName);
    std::string status;
    if (!node.addNodeAttribute(mesh, status)) {
        moxx::LogError("[fbx] Failed adding mesh '%s' to node '%s' (error: %s), aborting.") % mesh.name() % nodeName %
            status;
        encodeFailed();
    }
    node.setShadingMode(fbx::out::Node::TEXTURE_SHADING);
    fbx::out::SurfaceMaterial* surface = nullptr;
    // Relies on createMaterials having run. With materials on, the lookup goes by the material
    // itself; otherwise the single default entry is taken. A material that is not in the map
    // leaves surface null, which ends the export just below.
    if (state.options.includeMaterials) {
        const auto found = state.surfaceMaterials.find(material);
        surface = found != state.surfaceMaterials.end() ? found->second : nullptr;
    } else if (!state.surfaceMaterials.empty()) {
        surface = state.surfaceMaterials.begin()->second;
    }
    if (surface == nullptr || node.addMaterial(*surface) < 0) {
        moxx::LogError("[fbx] Failed adding material '%s' to node '%s', aborting.") %
            (material ? material->name() : std::wstring()) % nodeName;
        encodeFailed();
    }
    if (!parent.addChild(node)) {
        moxx::LogError("[fbx] Failed adding node for mesh '%s', aborting.") % mesh.name();
        encodeFailed();
    }
    return node;
}

// Adds one batch to the scene: names and scene first, then the prepared instances, the materials,
// the node tree and finally the mesh arrays. It can run several times on one state; the manager
// and the scene are created only when absent, whereas offset, flags and instances are worked out
// anew.
void buildScene(FBXEncodeState& state, moxx::GenerateContext& context, const moxx::InitialShape* initialShape) {
    const FBXEncodeOptions& opt = state.options;
    if (!state.manager)
        state.manager = std::make_unique<fbx::out::Manager>();

    std::wstring initialShapeName;
    // The name is claimed only when something uses it, either the group node or the name of a
    // scene per start shape.
    if (opt.createShapeGroups || opt.fileGranularity == o::START_SHAPE) {
        const wchar_t* name = initialShape != nullptr ? initialShape->getName() : nullptr;
        initialShapeName = state.names.legalizedAndUniquified(
            name != nullptr ? name : L"", moxx::NamePreparator::ENTITY_SHAPE, state.initialShapeNamespace);
    }
    // A scene left by an earlier call is continued, with the information, unit and animation stack
    // it already has.
    if (state.scene == nullptr) {
        // With the base name "city" and a memory budget, file counter 2 gives "scene_city_2";
        // other granularities except one file per start shape give "scene_city".
        std::wstring sceneName = L"scene_" + opt.baseName;
        if (opt.fileGranularity == o::START_SHAPE)
            sceneName += L"_" + initialShapeName;
        else if (opt.fileGranularity == o::MEMORY_BUDGET)
            sceneName += L"_" + std::to_wstring(state.fileCounter);
        fbx::out::Scene& scene = state.manager->createScene(util::StringUtils::toUTF8(sceneName));
        state.scene = &scene;
        fbx::out::DocumentInfo& info = scene.sceneInfo();
        info.originalApplicationVendor = opt.applicationVendor;
        info.originalApplicationName = opt.applicationName;
        info.originalApplicationVersion = opt.applicationVersion;
        info.title = scene.name();
        info.subject = opt.applicationString;
        info.author = opt.author;
        // FBX states its unit in centimetres, hence 100 for a metre.
        scene.setSystemUnit(100.0); // metres
        fbx::out::AnimStack& stack = scene.createAnimStack("animStack0");
        stack.addMember(scene.createAnimLayer("animLayer0"));
    }
    fbx::out::Scene& scene = *state.scene;
    fbx::out::Node* parent = &scene.rootNode();
    // Only what state.offset does not cover is left for the preparator: a global offset of 1000
    // with 200 in the state gives 800. This has to precede the flags, which receive a pointer to
    // the result.
    for (std::size_t i = 0; i < 3; ++i)
        state.effectiveOffset[i] = opt.globalOffset[i] - state.offset[i];

    if (opt.createShapeGroups) {
        fbx::out::Node& group = scene.createNode(nodeNameUtf8(state, initialShapeName));
        if (!parent->addChild(group)) {
            moxx::LogError("[fbx] Failed adding node for initial shape %s, aborting.") % initialShapeName;
            encodeFailed();
        }
        // From here on the group takes the place of the root, so all nodes of this batch end up
        // below it.
        parent = &group;
    }

    moxx::EncodePreparator::PreparationFlags flags;
    // Instancing also merges by material. The options for vertex normals and holes are cast
    // directly to the preparator's enums, so the numeric values on both sides have to agree.
    flags.instancing(opt.meshGranularity == o::INSTANCED)
        .mergeByMaterial(opt.meshGranularity == o::PER_MATERIAL || opt.meshGranularity == o::INSTANCED)
        .createTextureAtlases(opt.createTextureAtlases)
        .maxAtlasDim(opt.maxAtlasDim)
        .atlasAddWrapBorder(opt.atlasAddWrapBorder)
        .triangulate(opt.triangulateMeshes)
        .offset(state.effectiveOffset.data())
        .processVertexNormals(static_cast<moxx::VertexNormalProcessor::Action>(opt.vertexNormals))
        .mergeVertices(opt.mergeVertices)
        .mergeToleranceVertices(static_cast<float>(opt.vertexPrecision))
        .cleanupVertexNormals(opt.mergeNormals)
        .mergeToleranceNormals(static_cast<float>(opt.normalPrecision))
        .cleanupUVs(opt.mergeTexcoords)
        .mergeToleranceUVs(static_cast<float>(opt.texcoordPrecision))
        .processHoles(static_cast<moxx::HoleProcessor::Action>(opt.facesWithHoles));
    std::vector<moxx::EncodePreparator::FinalizedInstance> instances;
    state.preparator->fetchFinalizedInstances(instances, flags, opt.writeLog ? state.callbacks : nullptr);

    state.instancesFetched = true;
    // Comes before the node tree, since addMeshNode aborts when it does not find its material.
    createMaterials(state, instances);

    // Gives a null material for a mesh beyond the end of the list instead of reading past it.
    const auto materialOf = [](const moxx::EncodePreparator::FinalizedInstance& instance, std::size_t k) {
        const auto& materials = instance.getMaterials();
        return k < materials.size() ? materials[k] : std::shared_ptr<moxx::Material>();
    };
    // The key for a null material equals that of a material with an empty name, so both are logged
    // alike.
    const auto keyOf = [](const std::shared_ptr<moxx::Material>& m) {
        return m ? fbxencode::materialKey(*m) : std::wstring(L"_mat");
    };

    if (opt.meshGranularity == o::AS_GENERATED || opt.meshGranularity == o::PER_MATERIAL) {
        for (const auto& instance : instances) {
            std::vector<fbx::out::Mesh*> meshes;
            createMeshes(state, instance, meshes);
            std::wstring baseName;
            if (opt.meshGranularity == o::PER_MATERIAL)
                baseName = materialOf(instance, 0) ? materialOf(instance, 0)->name() : L"";
            else
                baseName = instance.getShapeName().empty() ? L"Node" : instance.getShapeName();
            fbx::out::Node* meshParent = parent;
            // Two or more meshes get a common group node that carries the transform. A single mesh
            // hangs directly under the parent and its own node carries it, so the transform takes
            // effect once in either case.
            if (meshes.size() >= 2) {
                fbx::out::Node& group = scene.createNode(nodeNameUtf8(state, baseName));
                if (!parent->addChild(group)) {
                    moxx::LogError("[fbx] Failed adding grouping node '%s', aborting.") % baseName;
                    encodeFailed();
                }
                setNodeTransform(group, instance.getTransformation());
                meshParent = &group;
            }
            for (std::size_t k = 0; k < meshes.size(); ++k) {
                // Taken before the push, this is the index of the mesh in sceneMeshes, under which
                // the log counts its node.
                const std::size_t position = state.sceneMeshes.size();
                state.sceneMeshes.push_back(meshes[k]);
                fbx::out::Node& node =
                    addMeshNode(state, *meshParent, nodeNameUtf8(state, baseName), *meshes[k], materialOf(instance, k));
                if (meshes.size() == 1)
                    setNodeTransform(node, instance.getTransformation());
                if (opt.writeLog)
                    state.log.countMeshNode(position, keyOf(materialOf(instance, k)), false);
            }
        }
        // Has to run before releaseInstances, because the queued fills point into the meshes that
        // the instances keep alive.
        fillMeshes(state);
        releaseInstances(state, instances);
        return;
    }
    // Any other granularity ends here, with materials but no nodes for meshes.
    if (opt.meshGranularity != o::INSTANCED)
        return;

    // Instances with the same initial shape index and shape id hang under one node. The map is
    // local, so a later batch makes nodes of its own.
    std::map<std::pair<std::uint32_t, std::uint32_t>, fbx::out::Node*> shapeNodes;
    for (const auto& instance : instances) {
        const std::shared_ptr<moxx::Geometry>& geometry = instance.getGeometry();
        const std::size_t meshCount = geometry->getMeshes().size();
        std::size_t first = state.sceneMeshes.size();
        // A geometry found in the cache gets its meshes once, and the position of the first is
        // remembered by the geometry's address. If its two meshes were stored at 5 and 6, a later
        // instance starts at 5 again and adds only nodes. A geometry that is not cached gets new
        // meshes for every instance.
        if (moxx::DataBackend::isCached(context.getCache(), mox::CT_GEOMETRY, geometry->getURI())) {
            const auto known = state.geometryMeshIndex.find(geometry.get());
            if (known != state.geometryMeshIndex.end()) {
                first = known->second;
            } else {
                state.geometryMeshIndex.emplace(geometry.get(), first);
                std::vector<fbx::out::Mesh*> meshes;
                createMeshes(state, instance, meshes);
                state.sceneMeshes.insert(state.sceneMeshes.end(), meshes.begin(), meshes.end());
            }
        } else {
            std::vector<fbx::out::Mesh*> meshes;
            createMeshes(state, instance, meshes);
            state.sceneMeshes.insert(state.sceneMeshes.end(), meshes.begin(), meshes.end());
        }

        const auto id = std::make_pair(instance.getInitialShapeIndex(), instance.getShapeId());
        // A reference into the map: an id seen for the first time yields a null entry, which is
        // filled below and found by the instances that follow.
        fbx::out::Node*& shapeNode = shapeNodes[id];
        if (shapeNode == nullptr) {
            fbx::out::Node& node = scene.createNode(nodeNameUtf8(state, instance.getShapeName()));
            if (!parent->addChild(node)) {
                moxx::LogError("[fbx] Failed adding grouping node '%s', aborting.") % instance.getShapeName();
                encodeFailed();
            }
            shapeNode = &node;
        }
        std::wstring subName;
        // An instance with a negative prototype index is named after its first material, for
        // example "wood_m"; one with a prototype takes the shape's name.
        if (instance.getPrototypeIndex() < 0)
            subName = materialOf(instance, 0) ? materialOf(instance, 0)->name() : L"";
        else
            subName = instance.getShapeName();
        subName += L"_m";
        fbx::out::Node* meshParent = shapeNode;
        // Same rule as above: the transform sits on the extra node for several meshes, or on the
        // mesh's node when there is just one.
        if (meshCount >= 2) {
            fbx::out::Node& sub = scene.createNode(nodeNameUtf8(state, subName));
            if (!shapeNode->addChild(sub)) {
                moxx::LogError("[fbx] Failed adding grouping node '%s', aborting.") % subName;
                encodeFailed();
            }
            setNodeTransform(sub, instance.getTransformation());
            meshParent = &sub;
        }
        // Starts at first, which may point to meshes of an earlier instance; the second condition
        // keeps the access within sceneMeshes.
        for (std::size_t i = 0; i < meshCount && first + i < state.sceneMeshes.size(); ++i) {
            fbx::out::Node& node = addMeshNode(state, *meshParent, nodeNameUtf8(state, subName),
                                               *state.sceneMeshes[first + i], materialOf(instance, i));
            if (meshCount == 1)
                setNodeTransform(node, instance.getTransformation());
            // Nodes that share a mesh are counted under the same position, while the material key
            // is that of the current instance.
            if (opt.writeLog)
                state.log.countMeshNode(first + i, keyOf(materialOf(instance, i)), true);
        }
    }
    // Reused meshes were queued just once, so each is filled a single time however many nodes
    // refer to it. The release again has to wait for this.
    fillMeshes(state);
    releaseInstances(state, instances);
}

} // namespace fbxencode
