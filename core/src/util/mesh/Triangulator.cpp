// The triangulator's link to the GLU tessellator: construction, submission of one face with its
// holes, and the callbacks that turn GLU's primitives and combined vertices into output.
#include "util/mesh/Triangulator.h"

#include <GL/glu.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace util {

namespace {

class DefaultTriangleMeshFactory : public Triangulator::TriangleMeshFactory {
public:
    std::unique_ptr<TriangleMesh> create(std::unique_ptr<TriangleMesh::VertexList> vertices,
                                         std::unique_ptr<TriangleMesh::VertexList> normals,
                                         std::unique_ptr<TriangleMesh::UVLists> uvLists,
                                         std::unique_ptr<TriangleMesh::IndexList> indices,
                                         std::unique_ptr<TriangleMesh::EdgeList> edges) const override {
        return std::make_unique<TriangleMesh>(std::move(vertices), std::move(normals), std::move(uvLists),
                                              std::move(indices), std::move(edges));
    }
};

// Core key row and element of the texture slot bound to each texture-coordinate set.
struct TextureSlot {
    // Row of coreShaderKeyIndexTable that gives the material key.
    std::size_t keyRow;
    // Tells apart textures under one key: the colour map and the dirt map share row 25 as elements
    // 0 and 1.
    std::uint64_t element;
};
// The position in this table is the texture-coordinate set number, so reordering the rows would
// change which set each texture reads.
constexpr std::array<TextureSlot, Mesh::UV_SET_COUNT> textureSlotOfUVSet = {{
    {25, 0}, // diffuseMap: colour map
    {24, 0}, // bumpMap
    {25, 1}, // diffuseMap: dirt map
    {32, 0}, // specularMap
    {30, 0}, // opacityMap
    {28, 0}, // normalMap
    {26, 0}, // emissiveMap
    {29, 0}, // occlusionMap
    {31, 0}, // roughnessMap
    {27, 0}, // metallicMap
}};

// GLU takes every callback as one generic function pointer and calls it with the signature that
// belongs to the callback's enum. The cast silences the compiler, so the parameters of each
// callback must be matched to its enum by hand.
template <typename Callback> _GLUfuncptr asGLUCallback(Callback callback) {
    return reinterpret_cast<_GLUfuncptr>(callback);
}

} // namespace

std::array<bool, Mesh::UV_SET_COUNT> getMaterialUVSetUse(const Material& material) {
    std::array<bool, Mesh::UV_SET_COUNT> use{};
    for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
        const TextureSlot& slot = textureSlotOfUVSet[s];
        const Material::TexturePtr& texture =
            material.materialTextureWithFallback(coreShaderKeyIndexTable[slot.keyRow], slot.element);
        use[s] = texture && texture->hasPixelData();
    }
    return use;
}

const Triangulator::TriangleMeshFactory& Triangulator::getDefaultFactory() {
    static const DefaultTriangleMeshFactory factory;
    return factory;
}

// attributeCopiesMade has to fall together with the clearing of vertexCopy: left true,
// currentVertices would hand out the emptied copy instead of the source's list.
void Triangulator::OutputBuffers::reset() {
    vertices = nullptr;
    normals = nullptr;
    uvSets = nullptr;
    faces.clear();
    faceOrigins = nullptr;
    currentFaceIndex = 0;
    currentFace = nullptr;
    combinePolygonPrepared = false;
    attributeCopiesMade = false;
    combinePolygon = Mesh::Polygon();
    vertexCopy.clear();
    normalCopy.clear();
    uvCopies.clear();
}

Triangulator::Triangulator() : factory(&getDefaultFactory()) {
    tessellator = gluNewTess();
    if (tessellator == nullptr)
        throw std::bad_alloc();
    // The _DATA variants also pass the pointer given to gluTessBeginPolygon, which is how these
    // static functions find their triangulator. The error callback is registered without it and
    // therefore cannot touch any instance.
    gluTessCallback(tessellator, GLU_TESS_BEGIN_DATA, asGLUCallback(&Triangulator::onBegin));
    gluTessCallback(tessellator, GLU_TESS_VERTEX_DATA, asGLUCallback(&Triangulator::onVertex));
    gluTessCallback(tessellator, GLU_TESS_END_DATA, asGLUCallback(&Triangulator::onEnd));
    gluTessCallback(tessellator, GLU_TESS_ERROR, asGLUCallback(&Triangulator::onError));
    gluTessCallback(tessellator, GLU_TESS_COMBINE_DATA, asGLUCallback(&Triangulator::onCombine));
    // The tessellator keeps the addresses of combined records: this buffer never grows.
    combineBuffer.reserve(COMBINE_CAPACITY);
}

Triangulator::~Triangulator() {
    gluDeleteTess(tessellator);
}

// The table is a sequence of groups, each an outer face, its holes and HOLE_END. For {0, 3, 4,
// END, 2, 5, END} and six faces, face 0 gets first 1 and count 2, face 2 gets first 5 and count 1,
// and faces 3, 4 and 5 are marked as holes.
void Triangulator::HoleIndex::build(const Mesh::IndexList& holes, std::size_t faceCount) {
    first.assign(faceCount, 0);
    count.assign(faceCount, 0);
    hole.assign(faceCount, 0);
    std::size_t i = 0;
    while (i < holes.size()) {
        const std::uint32_t outer = holes[i++];
        const std::size_t start = i;
        // Hole numbers beyond the faces are not marked but still count in the group's run, so
        // prepareRecords meets them and throws. The size check also ends a last group that has no
        // terminator.
        for (; i < holes.size() && holes[i] != Mesh::HOLE_END; ++i)
            if (holes[i] < faceCount)
                hole[holes[i]] = 1;
        // A face's first group names its holes, as the mesh's own hole queries read it.
        if (outer < faceCount && count[outer] == 0) {
            first[outer] = static_cast<std::uint32_t>(start);
            count[outer] = static_cast<std::uint32_t>(i - start);
        }
        ++i; // the terminator
    }
}

// Only makes room and empties contourEnds; records and contour ends have to be filled in before
// tessellate is called. The record list never shrinks, so entries past the last contour end may be
// left from an earlier face.
void Triangulator::prepareRecords(const Mesh::Polygon& face, HoleList holes, const Mesh::PolygonList& faces) {
    std::size_t total = face.vertexIndices.size();
    for (std::uint32_t hole : holes) {
        if (hole >= faces.size())
            throw std::runtime_error("illegal hole index.");
        total += faces[hole].vertexIndices.size();
    }
    // Sized before the first vertex is passed: the tessellator holds the records' addresses.
    if (vertexRecords.size() < total)
        vertexRecords.resize(total);
    contourEnds.clear();
}

// Combined vertices resolve here like any other: in face mode currentVertices switches to the
// extended copy as soon as one exists, and in index mode they were appended to indexVertices
// itself.
Vector3<float> Triangulator::recordPosition(const VertexRecord& record) const {
    if (outputMode == 0)
        return buffers.currentVertices()[record.polygon->vertexIndices[record.index]];
    return (*indexVertices)[record.index];
}

void Triangulator::tessellate(const Vector3<float>& normal) {
    // Records combined for the previous polygon end here. Clearing a vector keeps its capacity, so
    // the reserve made in the constructor still holds.
    combineBuffer.clear();
    primitiveRecords.clear();
    callbackFailed = false;
    combineOverflow = false;
    callbackError = nullptr;
    // Kept as the fallback for combined vertices in index mode whose contributors supply no
    // normal.
    tessellationNormal = normal;
    // GLU calls back only from gluTessEndPolygon, when every corner is in the face's extent.
    zeroArea.reset();

    gluTessBeginPolygon(tessellator, this);
    std::size_t k = 0;
    for (std::size_t contour = 0; contour < contourEnds.size(); ++contour) {
        gluTessBeginContour(tessellator);
        if (contour == 0)
            gluTessNormal(tessellator, normal.x, normal.y, normal.z);
        // k runs on from contour to contour: with ends 4, 7 and 12 the contours take records 0 to
        // 3, 4 to 6 and 7 to 11.
        for (; k < contourEnds[contour]; ++k) {
            const Vector3<float> p = recordPosition(vertexRecords[k]);
            zeroArea.add(p);
            GLdouble xyz[3] = {p.x, p.y, p.z};
            gluTessVertex(tessellator, xyz, &vertexRecords[k]);
        }
        gluTessEndContour(tessellator);
    }
    gluTessEndPolygon(tessellator);

    // Exceptions never cross GLU's frames: the polygon runs to its end, then the call fails.
    if (combineOverflow)
        throw std::runtime_error("Triangulator: not enough space for combined vertices!");
    // An overflow leaves no exception behind, only its flag, which is why it is checked separately
    // above.
    if (callbackError)
        std::rethrow_exception(callbackError);
}

// GLU reports each primitive as begin, its vertices, then end, and one polygon may yield several.
// Emptying the list here keeps the corners of one primitive out of the next.
void Triangulator::onBegin(unsigned int type, void* polygonData) {
    auto* self = static_cast<Triangulator*>(polygonData);
    self->primitiveRecords.clear();
    self->primitiveType = type;
}

void Triangulator::onVertex(void* vertexData, void* polygonData) {
    auto* self = static_cast<Triangulator*>(polygonData);
    if (self->callbackFailed)
        return;
    try {
        // Only the address is kept. It stays good until the polygon ends because neither
        // vertexRecords nor combineBuffer reallocates while GLU runs.
        self->primitiveRecords.push_back(static_cast<const VertexRecord*>(vertexData));
    } catch (...) {
        self->callbackFailed = true;
        self->callbackError = std::current_exception();
    }
}

// Triangles are made only now, when the whole primitive is collected, since fans and strips reuse
// earlier corners.
void Triangulator::onEnd(void* polygonData) {
    auto* self = static_cast<Triangulator*>(polygonData);
    if (self->callbackFailed)
        return;
    try {
        self->emitPrimitive();
    } catch (...) {
        self->callbackFailed = true;
        self->callbackError = std::current_exception();
    }
}

// GLU's own errors are only printed and leave callbackFailed alone, so tessellate does not throw
// for them and triangles already emitted stay.
void Triangulator::onError(unsigned int errorNumber) {
    const GLubyte* text = gluErrorString(errorNumber);
    if (text != nullptr)
        std::fprintf(stderr, "Tessellation Error: %s\n", reinterpret_cast<const char*>(text));
    else
        std::fprintf(stderr, "Tessellation Error: %d\n", static_cast<int>(errorNumber));
    std::fflush(nullptr);
}

void Triangulator::onCombine(double coords[3], void* vertexData[4], float weights[4], void** outData,
                             void* polygonData) {
    auto* self = static_cast<Triangulator*>(polygonData);
    *outData = &self->spareRecord;
    // The spare record is stored before this check so that GLU gets a valid pointer on every path,
    // including the early returns and a throw from combine.
    if (self->callbackFailed)
        return;
    try {
        // The 513th combined vertex of a polygon fails here. Letting it through would make the
        // buffer reallocate and leave GLU holding addresses of freed records.
        if (self->combineBuffer.size() >= COMBINE_CAPACITY) {
            self->combineOverflow = true;
            self->callbackFailed = true;
            return;
        }
        *outData = const_cast<VertexRecord*>(self->combine(coords, vertexData, weights));
    } catch (...) {
        self->callbackFailed = true;
        self->callbackError = std::current_exception();
    }
}

// Corners 0 to 4 give (0, 1, 2), (0, 2, 3), (0, 3, 4) as a fan and (0, 1, 2), (2, 1, 3), (2, 3, 4)
// as a strip. The bounds add to i rather than subtract from n, so primitives of fewer than three
// corners emit nothing.
void Triangulator::emitPrimitive() {
    const std::vector<const VertexRecord*>& c = primitiveRecords;
    const std::size_t n = c.size();
    switch (primitiveType) {
    case GL_TRIANGLES:
        for (std::size_t i = 0; i + 2 < n; i += 3)
            emitTriangle(c[i], c[i + 1], c[i + 2]);
        break;
    case GL_TRIANGLE_FAN:
        for (std::size_t i = 1; i + 1 < n; ++i)
            emitTriangle(c[0], c[i], c[i + 1]);
        break;
    case GL_TRIANGLE_STRIP:
        // Every other strip triangle is swapped so that all keep the strip's winding.
        for (std::size_t i = 0; i + 2 < n; ++i) {
            if (i % 2 == 0)
                emitTriangle(c[i], c[i + 1], c[i + 2]);
            else
                emitTriangle(c[i + 1], c[i], c[i + 2]);
        }
        break;
    // Any other primitive type carries no triangles and is passed over.
    default: break;
    }
}

// The three corners may come from different polygons: the face, one of its holes, or the polygon
// of combined vertices. Each corner's indices are therefore read through its own record.
void Triangulator::emitTriangle(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c) {
    const VertexRecord* corners[3] = {a, b, c};
    if (zeroArea.isZeroArea(recordPosition(*a), recordPosition(*b), recordPosition(*c)))
        return;
    // Index mode needs no attribute lookup, because one index addresses the position, normal and
    // coordinates alike.
    if (outputMode == 1) {
        for (const VertexRecord* r : corners)
            indexTriangles->push_back(r->index);
        return;
    }
    // Made in its place in the list: a triangle made beside it and moved in was written twice.
    Mesh::Polygon& triangle = buffers.faces.emplace_back();
    // Takes the unfinished face off the list again if anything below throws, so that the list
    // holds whole triangles only.
    struct Unmade {
        Mesh::PolygonList& faces;
        bool made = false;
        ~Unmade() {
            if (!made)
                faces.pop_back();
        }
    } unmade{buffers.faces};
    triangle.vertexIndices.reserve(3);
    for (const VertexRecord* r : corners) {
        const Mesh::Polygon& p = *r->polygon;
        triangle.vertexIndices.push_back(p.vertexIndices[r->index]);
        if (!p.normalIndices.empty())
            triangle.normalIndices.push_back(p.normalIndices[r->index]);
        // A corner adds to a set only if its polygon has that set, so a list may end up with one
        // or two entries; those are emptied below.
        for (std::size_t s = 0; s < p.uvIndices.heldCount(); ++s)
            if (!p.uvIndices[s].empty())
                triangle.uvIndices.edit(s).push_back(p.uvIndices[s][r->index]);
        triangle.normal = p.normal;
        triangle.edgeNormals = p.edgeNormals;
    }
    // A triangle joining a face and a hole that carry different attribute lists keeps only the
    // lists that all three corners supply.
    if (triangle.normalIndices.size() != 3)
        triangle.normalIndices.clear();
    // If two corners come from a face with coordinates and one from a hole without, the list has 2
    // entries and is dropped, since its entries no longer match the corners.
    for (Mesh::IndexList& uv : triangle.uvIndices.held())
        if (uv.size() != 3)
            uv.clear();
    if (buffers.faceOrigins != nullptr)
        buffers.faceOrigins->push_back(buffers.currentFaceIndex);
    // Set last, after the origin is recorded: if that push throws, the face is removed too and the
    // two lists stay the same length.
    unmade.made = true;
}

// The new record's address goes back to GLU, which may pass it on to onVertex or use it as a
// contributor to a later combine.
const Triangulator::VertexRecord* Triangulator::combine(const double coords[3], void* const vertexData[4],
                                                        const float weights[4]) {
    const VertexRecord* contributors[4];
    for (int i = 0; i < 4; ++i)
        contributors[i] = static_cast<const VertexRecord*>(vertexData[i]);
    combineBuffer.push_back(outputMode == 0 ? combineFaceMode(coords, contributors, weights)
                                            : combineIndexMode(coords, contributors, weights));
    return &combineBuffer.back();
}

namespace {

// Weighted sum over the contributors that carry the attribute, the weights renormalised over
// them; false when none carries it.
template <typename V, typename Lookup>
bool blend(const Triangulator::VertexRecord* const contributors[4], const float weights[4], Lookup lookup, V& out) {
    V sum{};
    float total = 0.f;
    for (int i = 0; i < 4; ++i) {
        // GLU leaves entries null when fewer than four vertices meet.
        if (contributors[i] == nullptr)
            continue;
        const V* value = lookup(*contributors[i]);
        if (value == nullptr)
            continue;
        sum.x += value->x * weights[i];
        sum.y += value->y * weights[i];
        // Vector2 has no z, so this has to be compiled out rather than skipped at run time.
        if constexpr (std::is_same_v<V, Vector3<float>>)
            sum.z += value->z * weights[i];
        total += weights[i];
    }
    // With weights 0.5, 0.3 and 0.2 and no value for the third, total is 0.8 and the others count
    // as 0.625 and 0.375. A total of 0 would divide by zero; out is then left untouched and the
    // caller supplies its own fallback.
    if (!(total > 0.f))
        return false;
    sum.x /= total;
    sum.y /= total;
    if constexpr (std::is_same_v<V, Vector3<float>>)
        sum.z /= total;
    out = sum;
    return true;
}

} // namespace

Triangulator::VertexRecord Triangulator::combineFaceMode(const double coords[3],
                                                         const VertexRecord* const contributors[4],
                                                         const float weights[4]) {
    OutputBuffers& b = buffers;
    // The flag must be false again for each new face. The combined polygon's lists stay equally
    // long only while every corner in it was made for one face with one set of attributes.
    if (!b.combinePolygonPrepared) {
        b.combinePolygon = Mesh::Polygon();
        b.combinePolygonPrepared = true;
    }
    // The source's lists are const and cannot grow, so the first combined vertex copies them.
    // Source entries keep their places in front, which leaves all existing indices valid: with 100
    // source vertices the first combined one gets index 100.
    if (!b.attributeCopiesMade) {
        b.vertexCopy = *b.vertices;
        b.normalCopy = *b.normals;
        b.uvCopies = *b.uvSets;
        // Lets the loop below index every set, including those the source does not have.
        b.uvCopies.resize(Mesh::UV_SET_COUNT);
        b.attributeCopiesMade = true;
    }
    const Mesh::Polygon& face = *b.currentFace;
    Mesh::Polygon& combined = b.combinePolygon;

    b.vertexCopy.emplace_back(static_cast<float>(coords[0]), static_cast<float>(coords[1]),
                              static_cast<float>(coords[2]));
    combined.vertexIndices.push_back(static_cast<std::uint32_t>(b.vertexCopy.size() - 1));

    // The outer face decides which attributes a combined vertex gets, even where a hole carries
    // others.
    if (!face.normalIndices.empty()) {
        Vector3<float> normal;
        auto normalOf = [&b](const VertexRecord& r) -> const Vector3<float>* {
            // A hole may lack normals; null then takes this contributor out of the blend. Earlier
            // combined vertices are found too, as their normals were appended to the same copy.
            const Mesh::IndexList& list = r.polygon->normalIndices;
            return r.index < list.size() ? &b.normalCopy[list[r.index]] : nullptr;
        };
        if (!blend(contributors, weights, normalOf, normal))
            normal = face.normal;
        // A weighted average of unit vectors is generally shorter than 1.
        normal.normalize();
        b.normalCopy.push_back(normal);
        combined.normalIndices.push_back(static_cast<std::uint32_t>(b.normalCopy.size() - 1));
    }
    for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
        if (face.uvIndices[s].empty())
            continue;
        Mesh::UVSet& uvs = b.uvCopies[s];
        Vector2<float> uv;
        auto uvOf = [&uvs, s](const VertexRecord& r) -> const Vector2<float>* {
            const Mesh::IndexList& list = r.polygon->uvIndices[s];
            return r.index < list.size() ? &uvs[list[r.index]] : nullptr;
        };
        if (!blend(contributors, weights, uvOf, uv))
            uv = Vector2<float>(0.f, 0.f);
        // Appended only after blend has finished, because growing the list may move the values
        // that the lookup pointed to.
        uvs.push_back(uv);
        combined.uvIndices.edit(s).push_back(static_cast<std::uint32_t>(uvs.size() - 1));
    }
    // The index is the corner's place in the combined polygon, not its vertex number. emitTriangle
    // uses this one place for the vertex, normal and coordinate lists, so each of them must have
    // received an entry above.
    return VertexRecord{&combined, static_cast<std::uint32_t>(combined.vertexIndices.size() - 1)};
}

Triangulator::VertexRecord Triangulator::combineIndexMode(const double coords[3],
                                                          const VertexRecord* const contributors[4],
                                                          const float weights[4]) {
    // The output lists are extended directly, without a copy, as they belong to the mesh being
    // made.
    indexVertices->emplace_back(static_cast<float>(coords[0]), static_cast<float>(coords[1]),
                                static_cast<float>(coords[2]));
    const auto index = static_cast<std::uint32_t>(indexVertices->size() - 1);
    // Every list in use must gain exactly one entry per combined vertex, because the same index
    // reads all of them; one skipped entry would shift the attributes of all later vertices.
    if (indexNormals != nullptr) {
        TriangleMesh::VertexList& normals = *indexNormals;
        Vector3<float> normal;
        auto normalOf = [&normals](const VertexRecord& r) -> const Vector3<float>* {
            return r.index < normals.size() ? &normals[r.index] : nullptr;
        };
        if (!blend(contributors, weights, normalOf, normal))
            normal = tessellationNormal;
        normal.normalize();
        normals.push_back(normal);
    }
    if (indexUVLists != nullptr) {
        for (const std::unique_ptr<TriangleMesh::UVList>& list : *indexUVLists) {
            // A set without a list has no coordinates to keep in step.
            if (!list)
                continue;
            TriangleMesh::UVList& uvs = *list;
            Vector2<float> uv;
            auto uvOf = [&uvs](const VertexRecord& r) -> const Vector2<float>* {
                return r.index < uvs.size() ? &uvs[r.index] : nullptr;
            };
            // When no contributor has coordinates, (0, 0) is still appended to keep this list
            // level with the positions.
            if (!blend(contributors, weights, uvOf, uv))
                uv = Vector2<float>(0.f, 0.f);
            uvs.push_back(uv);
        }
    }
    return VertexRecord{nullptr, index};
}

} // namespace util
