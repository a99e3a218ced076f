/*
 * Packs triangle meshes into flat coordinate and index lists, with one span a mesh saying where
 * its part of each list begins. Meshes enter through append or appendPlaced, which store the
 * coordinates and leave faces, UVs and material to appendFaces. Readers take their addresses from
 * one view, which refreshView points at the vectors and freezeLists at the arena copy. Filling
 * comes first and freezing last: a frozen block throws on a further append. Measures kept by
 * freezing answer the box and UV queries that a growing block works out at each call.
 */
#include "i3s/GeometryBlock.h"

#include "i3s/GeometryArena.h"

#include "common/UVMeasures.h"
#include "moxx/Mesh.h"
#include "util/common/FiniteCoordinates.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace i3s {

namespace {

// Counts and offsets are 32-bit: a block past that is refused rather than wrapped.
std::uint32_t checked32(std::size_t value) {
    // NO_INDEX itself is refused too, so a stored count or offset never equals the marker:
    // 4294967294 passes, 4294967295 throws.
    if (value >= GeometryBlock::NO_INDEX)
        throw std::length_error("node content geometry exceeds 2^32 - 1 elements");
    return static_cast<std::uint32_t>(value);
}

// Adds three entries whatever the source holds, so that the normal and UV lists stay in step with
// vertexIndices and one face offset serves all three.
void appendTriple(std::vector<std::uint32_t>& out, const std::uint32_t* source, std::uint32_t count) {
    if (source != nullptr && count == 3) {
        out.insert(out.end(), source, source + 3);
        return;
    }
    out.insert(out.end(), 3, GeometryBlock::NO_INDEX);
}

} // namespace

// With fewer than 16 values the constructor stops before the matrix is read and normalMatrix stays
// as default constructed; appendPlaced tests valid() before it moves anything.
Placement::Placement(const std::vector<double>& m) : matrix(m) {
    if (!valid())
        return;
    // As MeshBuilder: the cofactor matrix divided by the determinant, or the cofactor matrix
    // alone for a singular matrix.
    const util::Matrix<double> moved(m.data());
    util::Matrix<double> c = moved.cofactorMatrix();
    double d = 0.0;
    // The determinant by expansion along index 0, reusing the cofactors. A scale of 2 in x gives d
    // = 2 and cofactors (1, 2, 2, 2) on the diagonal; divided by d they are (0.5, 1, 1, 1), the
    // inverse transpose that keeps normals perpendicular to their surface.
    for (int i = 0; i < 4; ++i)
        d += c(i, 0) * moved(i, 0);
    if (std::fabs(d) >= static_cast<double>(1e-25f))
        for (double& e : c.m)
            e /= d;
    normalMatrix = c;
}

// The translation sits in m[12] to m[14]; the bottom row is not read and there is no division by
// w. The input is copied to locals first, so in and out may be the same array.
void Placement::movePoint(const double* in, double* out) const {
    const double* m = matrix.data();
    const double x = in[0], y = in[1], z = in[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void Placement::moveNormal(const double* in, double* out) const {
    util::Vector3<double> r = normalMatrix.transformPoint(util::Vector3<double>(in[0], in[1], in[2]));
    r.normalize();
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

// Moves the coordinates straight into the block's lists and judges them there, so a refusal has to
// cut the lists back to their former length. Faces, UVs and material are added only once the
// coordinates have been accepted.
bool GeometryBlock::appendPlaced(const moxx::Mesh& mesh, const Placement& placement,
                                 const std::shared_ptr<moxx::Material>& material) {
    if (arena)
        throw std::logic_error("a frozen geometry block takes no more meshes");
    const std::vector<double>& v = mesh.getVertexCoords();
    const std::vector<double>& n = mesh.getVertexNormalsCoords();
    // Checked before the lists grow, so nothing has to be undone here.
    if (!placement.valid() || mesh.getFaceCount() == 0 || v.size() % 3 != 0 || n.size() % 3 != 0)
        return false;
    const std::size_t coordsBefore = coords.size(), normalsBefore = normals.size();
    coords.resize(coordsBefore + v.size() / 3 * 3);
    normals.resize(normalsBefore + n.size() / 3 * 3);
    bool kept = true;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        double* out = &coords[coordsBefore + i];
        placement.movePoint(&v[i], out);
        kept = kept && util::allFiniteFloatCoordinates(out, 3);
    }
    for (std::size_t i = 0; i + 2 < n.size(); i += 3) {
        double* out = &normals[normalsBefore + i];
        placement.moveNormal(&n[i], out);
        // This is the squared length. After normalising it is near 1; a NaN fails the comparison
        // below and so refuses the mesh as well.
        const double length = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
        kept = kept && util::allFiniteFloatCoordinates(out, 3) && length >= 0.001;
    }
    if (!kept) {
        coords.resize(coordsBefore);
        normals.resize(normalsBefore);
        return false;
    }
    Span s{};
    s.vertexBegin = checked32(coordsBefore / 3);
    s.normalBegin = checked32(normalsBefore / 3);
    s.vertexCount = checked32(v.size() / 3);
    s.normalCount = checked32(n.size() / 3);
    appendFaces(mesh, s, material);
    return true;
}

std::uint32_t GeometryBlock::append(const moxx::Mesh& mesh, const std::shared_ptr<moxx::Material>& material) {
    if (arena)
        throw std::logic_error("a frozen geometry block takes no more meshes");
    Span s{};
    // The begins are read before the coordinates are inserted; afterwards the sizes would give the
    // end of this mesh instead.
    s.vertexBegin = checked32(coords.size() / 3);
    s.normalBegin = checked32(normals.size() / 3);
    const std::vector<double>& v = mesh.getVertexCoords();
    const std::vector<double>& n = mesh.getVertexNormalsCoords();
    coords.insert(coords.end(), v.begin(), v.end());
    normals.insert(normals.end(), n.begin(), n.end());
    s.vertexCount = checked32(v.size() / 3);
    s.normalCount = checked32(n.size() / 3);
    return appendFaces(mesh, s, material);
}

// Expects s to hold the vertex and normal ranges and fills in the rest. The indices are copied as
// the mesh gives them, relative to its own lists; the accessors add the span's begins when
// reading.
std::uint32_t GeometryBlock::appendFaces(const moxx::Mesh& mesh, Span s,
                                         const std::shared_ptr<moxx::Material>& material) {
    s.uvBegin = checked32(uvs.size() / 2);
    s.faceBegin = checked32(vertexIndices.size() / 3);
    // Without a UV set uvCount stays 0 and uvBegin is merely the current end of the list.
    s.hasUVSet = mesh.getUVSetsCount() > 0;
    if (s.hasUVSet) {
        const std::vector<double>& t = mesh.getUVCoords(0);
        uvs.insert(uvs.end(), t.begin(), t.end());
        s.uvCount = checked32(t.size() / 2);
    }
    const std::size_t faces = mesh.getFaceCount();
    s.faceCount = checked32(faces);
    // Only the throw matters here: the index lists hold three entries a face, so their length can
    // pass the limit while the face counts fit. 1,000,000,000 faces held and 500,000,000 more make
    // 4,500,000,000 entries and are refused before the loop adds any.
    checked32(3 * (std::size_t{s.faceBegin} + faces));
    for (std::size_t f = 0; f < faces; ++f) {
        const std::uint32_t corners = mesh.getFaceVertexCount(f);
        const std::uint32_t* vi = mesh.getFaceVertexIndices(f);
        // Triangulated faces have three corners; a shorter face keeps what it has.
        for (std::uint32_t k = 0; k < 3; ++k)
            vertexIndices.push_back(k < corners ? vi[k] : NO_INDEX);
        appendTriple(normalIndices, mesh.getFaceVertexNormalIndices(f), mesh.getFaceVertexNormalCount(f));
        // The mesh's UVs are used only for a face with three corners or more, so a face with UV
        // indices always has three vertex indices from the mesh too; measureUVScale counts on
        // that.
        if (s.hasUVSet && corners >= 3)
            appendTriple(uvIndices, mesh.getFaceUVIndices(f, 0), mesh.getFaceUVCount(f, 0));
        else
            uvIndices.insert(uvIndices.end(), 3, NO_INDEX);
    }
    // Materials are told apart by pointer, not by content. For an unknown one the distance to
    // end() is the very index push_back then gives it: with two materials held, a third gets 2.
    const auto known = std::find(materials.begin(), materials.end(), material);
    s.material = checked32(static_cast<std::size_t>(known - materials.begin()));
    if (known == materials.end())
        materials.push_back(material);
    spans.push_back(s);
    // The insertions may have moved the vectors' storage, so the view is pointed at them again.
    refreshView();
    return checked32(spans.size() - 1);
}

// Adds up what append would store: all coordinates, UV set 0 where there is one, and three index
// entries a face in each of the three index lists.
void GeometryBlock::reserve(const std::vector<const moxx::Mesh*>& meshes) {
    std::size_t v = 0, n = 0, t = 0, f = 0;
    for (const moxx::Mesh* mesh : meshes) {
        v += mesh->getVertexCoords().size();
        n += mesh->getVertexNormalsCoords().size();
        t += mesh->getUVSetsCount() > 0 ? mesh->getUVCoords(0).size() : 0;
        f += 3 * mesh->getFaceCount();
    }
    coords.reserve(coords.size() + v);
    normals.reserve(normals.size() + n);
    uvs.reserve(uvs.size() + t);
    for (auto* list : {&vertexIndices, &normalIndices, &uvIndices})
        list->reserve(list->size() + f);
    spans.reserve(spans.size() + meshes.size());
    refreshView();
}

void GeometryBlock::shrink() {
    for (auto* list : {&coords, &normals, &uvs})
        list->shrink_to_fit();
    for (auto* list : {&vertexIndices, &normalIndices, &uvIndices})
        list->shrink_to_fit();
    spans.shrink_to_fit();
    refreshView();
}

// Leaves measures null, which makes the queries measure on demand while the block grows. Once
// frozen the vectors are empty, so the view must stay on the arena.
void GeometryBlock::refreshView() {
    if (arena)
        return;
    view = {coords.data(), normals.data(), uvs.data(), vertexIndices.data(), normalIndices.data(), uvIndices.data(),
            spans.data(), spans.size()};
}

namespace {

// The list's size in bytes rounded up to a multiple of 8: three 32-bit indices take 12 bytes and
// count as 16.
template <typename T> std::size_t bytesOf(const std::vector<T>& list) {
    return (list.size() * sizeof(T) + 7) & ~std::size_t{7};
}

// The lists laid end to end from the block's start, each padded to 8 bytes, to be written in
// one go.
class FrozenLists {
public:
    explicit FrozenLists(char* start) : cursor(start) {}

    // Copies nothing yet: it notes the source and returns the address the list will have after
    // writeTo. Until then the vector must stay unchanged and the returned address must not be
    // read.
    template <typename T> const T* add(std::vector<T>& list) {
        const T* at = reinterpret_cast<const T*>(cursor);
        const std::size_t bytes = list.size() * sizeof(T);
        pieces.push_back({list.data(), bytes});
        // The pieces are written end to end, so the gap needs a piece of its own; without it the
        // next list would land before the address handed out for it. The gap is at most 7 bytes,
        // within ZEROS.
        if (const std::size_t padding = bytesOf(list) - bytes; padding > 0)
            pieces.push_back({ZEROS, padding});
        cursor += bytesOf(list);
        return at;
    }

    void writeTo(GeometryArena& arena, void* start) const { arena.write(start, pieces.data(), pieces.size()); }

private:
    static constexpr char ZEROS[8] = {};
    char* cursor;
    std::vector<GeometryArena::Piece> pieces;
};

// Swapping with an empty vector gives the storage back, where clear() would keep the capacity.
template <typename T> void release(std::vector<T>& list) {
    std::vector<T>().swap(list);
}

} // namespace

void GeometryBlock::measure() {
    // Equal sizes mean the measures are current, since spans only grow until the freeze. After a
    // later append all meshes are measured again, not just the new one.
    if (arena || measured.size() == spans.size())
        return;
    measured.assign(spans.size(), MeshMeasures{});
    for (std::uint32_t m = 0; m < spans.size(); ++m) {
        MeshMeasures& measure = measured[m];
        measure.box = measureUVBox(m);
        measure.scale = measureUVScale(m);
        // An inverted box: the first vertex used replaces both ends, and a mesh whose faces use
        // none keeps it, which leaves a box it is added to unchanged.
        for (int a = 0; a < 3; ++a) {
            measure.low[a] = DBL_MAX;
            measure.high[a] = -DBL_MAX;
        }
        measureBox(m, measure.low, measure.high);
    }
}

void GeometryBlock::freezeLists(const std::shared_ptr<GeometryArena>& target) {
    if (arena || !target)
        return;
    // Has to come before arena is set, as measure() does nothing on a frozen block.
    measure();
    std::vector<MeshMeasures> measures = std::move(measured);
    // The sum must name the same lists as the add calls below, or the write would not match the
    // room allocated. If allocate throws, the vectors are still whole and the block is not frozen.
    const std::size_t size = bytesOf(coords) + bytesOf(normals) + bytesOf(uvs) + bytesOf(vertexIndices) +
                             bytesOf(normalIndices) + bytesOf(uvIndices) + bytesOf(spans) + bytesOf(measures);
    char* start = static_cast<char*>(target->allocate(size));
    FrozenLists lists(start);
    View frozen;
    frozen.spanCount = spans.size();
    frozen.coords = lists.add(coords);
    frozen.normals = lists.add(normals);
    frozen.uvs = lists.add(uvs);
    frozen.vertexIndices = lists.add(vertexIndices);
    frozen.normalIndices = lists.add(normalIndices);
    frozen.uvIndices = lists.add(uvIndices);
    frozen.spans = lists.add(spans);
    frozen.measures = lists.add(measures);
    // The pieces point into the vectors, so the write must be done before they are released.
    lists.writeTo(*target, start);
    release(coords);
    release(normals);
    release(uvs);
    release(vertexIndices);
    release(normalIndices);
    release(uvIndices);
    release(spans);
    release(measures);
    view = frozen;
    arena = target;
}

void GeometryBlock::freeze(const std::shared_ptr<GeometryArena>& target) {
    freezeLists(target);
    // freezeLists may have run earlier, in which case only the materials are left to do. They stay
    // in a vector because shared pointers cannot be moved as plain bytes; materialsKept has the
    // list rebuilt once only.
    if (!arena || materialsKept)
        return;
    std::vector<std::shared_ptr<moxx::Material>>(materials.begin(), materials.end()).swap(materials);
    materialsKept = true;
}

void GeometryBlock::appendVertexCoordinates(std::uint32_t mesh, std::vector<double>& out) const {
    const Span& s = span(mesh);
    // Widened before multiplying: a vertexBegin of 2,000,000,000 means element 6,000,000,000,
    // which would wrap in 32 bits.
    const double* first = view.coords + 3 * std::size_t{s.vertexBegin};
    out.insert(out.end(), first, first + 3 * std::size_t{s.vertexCount});
}

void GeometryBlock::addToBox(std::uint32_t mesh, moxx::BoundingBox& box) const {
    double* low = box.getMin().data();
    double* high = box.getMax().data();
    if (view.measures == nullptr)
        return measureBox(mesh, low, high);
    // As BoundingBox::add of the measured box: fmin and fmax settle ties between the box and a
    // point the same way every time, so this gives what adding the points one by one gives,
    // signed zeros included.
    const MeshMeasures& m = view.measures[mesh];
    for (int a = 0; a < 3; ++a) {
        low[a] = std::fmin(low[a], m.low[a]);
        high[a] = std::fmax(high[a], m.high[a]);
    }
}

void GeometryBlock::measureBox(std::uint32_t mesh, double* low, double* high) const {
    // BoundingBox::add point by point.
    const Span& s = span(mesh);
    for (std::uint32_t f = 0; f < s.faceCount; ++f) {
        const std::uint32_t* vi = faceVertices(s, f);
        // The range test also skips NO_INDEX, as checked32 keeps vertexCount below it.
        for (int k = 0; k < 3; ++k)
            if (vi[k] < s.vertexCount) {
                const double* p = vertex(s, vi[k]);
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::fmin(low[a], p[a]);
                    high[a] = std::fmax(high[a], p[a]);
                }
            }
    }
}

common::TextureAtlas::UVBox GeometryBlock::uvBox(std::uint32_t mesh) const {
    return view.measures != nullptr ? view.measures[mesh].box : measureUVBox(mesh);
}

std::array<double, 2> GeometryBlock::uvScale(std::uint32_t mesh) const {
    return view.measures != nullptr ? view.measures[mesh].scale : measureUVScale(mesh);
}

common::TextureAtlas::UVBox GeometryBlock::measureUVBox(std::uint32_t mesh) const {
    const Span& s = span(mesh);
    if (!s.hasUVSet || s.uvCount < 1)
        return {{0, 0, 0}, {1, 1, 0}};
    double uLo = std::numeric_limits<double>::infinity(), vLo = uLo;
    double uHi = -uLo, vHi = -uLo;
    for (std::uint32_t i = 0; i < s.uvCount; ++i) {
        const double* t = uv(s, i);
        uLo = std::min(uLo, t[0]);
        uHi = std::max(uHi, t[0]);
        vLo = std::min(vLo, t[1]);
        vHi = std::max(vHi, t[1]);
    }
    // Both ends move by the whole part of the lower one, so the size is kept and the upper end may
    // pass 1: u from 2.25 to 3.5 becomes 0.25 to 1.5.
    const double du = std::floor(uLo);
    const double dv = std::floor(vLo);
    return {{uLo - du, vLo - dv, 0}, {uHi - du, vHi - dv, 0}};
}

std::array<double, 2> GeometryBlock::measureUVScale(std::uint32_t mesh) const {
    const Span& s = span(mesh);
    if (!s.hasUVSet)
        return {0, 0};
    std::vector<std::pair<double, std::size_t>> faces;
    for (std::uint32_t f = 0; f < s.faceCount; ++f) {
        const std::uint32_t* ui = faceUVs(s, f);
        // Testing the first index is enough, as appendTriple marks all three or none.
        if (ui[0] == NO_INDEX)
            continue;
        const double* a = uv(s, ui[0]);
        const double* b = uv(s, ui[1]);
        const double* c = uv(s, ui[2]);
        // Twice the triangle's UV area; the factor does not matter for sorting. Corners (0,0),
        // (1,0), (0,1) give 1.
        faces.emplace_back(std::fabs((b[1] - a[1]) * (c[0] - a[0]) - (c[1] - a[1]) * (b[0] - a[0])), f);
    }
    std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // A third rounded up: 3 faces keep 1, 4 keep 2, and none keep 0.
    const std::size_t kept = (faces.size() + 2) / 3;
    double su = 0, sv = 0;
    // One triangle at a time in the measure's own list form.
    std::vector<double> corners(9), cornerUVs(6);
    for (std::size_t i = 0; i < kept; ++i) {
        const auto f = static_cast<std::uint32_t>(faces[i].second);
        const std::uint32_t* vi = faceVertices(s, f);
        const std::uint32_t* ui = faceUVs(s, f);
        for (int k = 0; k < 3; ++k) {
            std::memcpy(&corners[3 * k], vertex(s, vi[k]), 3 * sizeof(double));
            std::memcpy(&cornerUVs[2 * k], uv(s, ui[k]), 2 * sizeof(double));
        }
        const auto sc = common::triangleUVScale(corners, cornerUVs, {0, 1, 2}, {0, 1, 2});
        su += sc[0];
        sv += sc[1];
    }
    // With no face kept the sums are divided by 1, which gives 0 rather than NaN.
    const double k = kept > 1 ? static_cast<double>(kept) : 1.0;
    return {su / k, sv / k};
}

// A null mesh leaves block null, so the reference tests false. Otherwise the mesh is the first of
// its own block, hence index 0, without a material; that block is not frozen, so its measures are
// taken at each query.
MeshRef::MeshRef(const std::shared_ptr<moxx::Mesh>& mesh) : index(0) {
    if (!mesh)
        return;
    auto own = std::make_shared<GeometryBlock>();
    own->append(*mesh, nullptr);
    block = std::move(own);
}

} // namespace i3s
