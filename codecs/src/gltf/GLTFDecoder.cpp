/*
 * Decodes a glTF stream into a single geometry by flattening the node hierarchy into a list and
 * building one mesh per list entry. decode parses the document, checks its extensions and loads
 * its buffers before walkScenes pairs each triangle primitive with the world matrix of the node
 * that places it. translateMaterials then fills one slot per material index in use, and buildMesh
 * joins a primitive's accessor views, its slot and its matrix into a mesh. Warnings gather in one
 * string passed along the whole path, while errors leave as exceptions that end the decode.
 */
#include "gltf/GLTFDecoder.h"

#include "gltf/GLTFAccessors.h"
#include "gltf/GLTFBufferLoading.h"
#include "gltf/GLTFContainer.h"
#include "gltf/GLTFMaterials.h"
#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/URI.h"
#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <array>
#include <atomic>
#include <stdexcept>
#include <unordered_map>

using namespace gltfdecode;

namespace {

using Matrix = std::array<double, 16>; // column-major: (row r, column c) at 4c + r
using Mode = fx::gltf::Primitive::Mode;

constexpr Matrix IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Bounds the work a shared or deeply diamond-shaped node hierarchy can ask for.
constexpr std::size_t MAX_INSTANCES = 1000000;

// One placement of one primitive: a mesh used by three nodes yields three of these for each of its
// triangle primitives, differing in transform. An empty view means that the primitive lacks that
// attribute or has no index list. material is -1 or an index that makeInstance has passed through
// checkedAt.
struct PrimitiveInstance {
    std::wstring name;
    Mode mode = Mode::Triangles;
    AccessorView indices, positions, normals, texCoord0, texCoord1;
    Matrix transform{};
    std::int32_t material = -1;
};

// Returns a x b for column vectors, so b acts on a point first and a second; walkScenes depends on
// this when it passes the parent's matrix as a. The x translation, at index 12, becomes a[0]*b[12]
// + a[4]*b[13] + a[8]*b[14] + a[12]*b[15].
Matrix multiplyMatrix(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            product[4 * c + r] = sum;
        }
    return product;
}

// The matrix when it is not exactly the identity, else translation x rotation x scale with the
// quaternion as stored (not normalised).
Matrix localMatrix(const fx::gltf::Node& node) {
    Matrix m{};
    bool identity = true;
    for (int i = 0; i < 16; ++i) {
        m[i] = node.matrix[i];
        // The comparison is exact: a matrix that differs from the identity in a single bit of one
        // element counts as given, and rotation, scale and translation are then not used.
        identity = identity && node.matrix[i] == static_cast<float>(IDENTITY[i]);
    }
    if (!identity)
        return m;
    const double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    const double sx = node.scale[0], sy = node.scale[1], sz = node.scale[2];
    m = {};
    // Each column is a rotated axis times its own scale factor, so a point is scaled before it is
    // rotated. With unit scale, the quaternion (0, 0, 0.7071, 0.7071) gives about m[0] = 0, m[1] =
    // 1 and m[4] = -1, a quarter turn that takes x to y.
    m[0] = (1 - 2 * (y * y + z * z)) * sx;
    m[1] = 2 * (x * y + w * z) * sx;
    m[2] = 2 * (x * z - w * y) * sx;
    m[4] = 2 * (x * y - w * z) * sy;
    m[5] = (1 - 2 * (x * x + z * z)) * sy;
    m[6] = 2 * (y * z + w * x) * sy;
    m[8] = 2 * (x * z + w * y) * sz;
    m[9] = 2 * (y * z - w * x) * sz;
    m[10] = (1 - 2 * (x * x + y * y)) * sz;
    m[12] = node.translation[0];
    m[13] = node.translation[1];
    m[14] = node.translation[2];
    m[15] = 1;
    return m;
}

// A missing attribute is no error here: it yields an empty view, which buildMesh and faceCorners
// test for. componentsRead is the number of components per element that the caller will read
// later, 3 for a position and 2 for a UV pair.
AccessorView attributeView(const fx::gltf::Document& document, const fx::gltf::Primitive& primitive,
                           const char* name, std::uint32_t componentsRead) {
    const auto found = primitive.attributes.find(name);
    return found == primitive.attributes.end() ? AccessorView{}
                                               : makeAccessorView(document, found->second, componentsRead);
}

PrimitiveInstance makeInstance(const fx::gltf::Document& document, const fx::gltf::Mesh& mesh,
                               const fx::gltf::Primitive& primitive, const Matrix& world) {
    PrimitiveInstance instance;
    instance.name = util::StringUtils::fromUTF8(mesh.name);
    instance.mode = primitive.mode;
    instance.positions = attributeView(document, primitive, "POSITION", 3);
    instance.normals = attributeView(document, primitive, "NORMAL", 3);
    instance.texCoord0 = attributeView(document, primitive, "TEXCOORD_0", 2);
    instance.texCoord1 = attributeView(document, primitive, "TEXCOORD_1", 2);
    if (primitive.indices >= 0)
        instance.indices = makeAccessorView(document, static_cast<std::uint32_t>(primitive.indices), 1);
    instance.transform = world;
    // translateMaterials later indexes the materials list directly, so the index has to be checked
    // here. Every negative value is folded into -1, the key of the default slot.
    if (primitive.material >= 0)
        checkedAt(document.materials, primitive.material);
    instance.material = primitive.material < 0 ? -1 : primitive.material;
    return instance;
}

// Every scene and every root, last first (a stack); children last first. A node already on the
// current path is not entered again, so a cyclic hierarchy ends.
std::vector<PrimitiveInstance> walkScenes(const fx::gltf::Document& document, std::wstring& warnings) {
    // parent is the world matrix of the node above, carried by value because each pending node may
    // hang under a different one. A leaving entry uses only its node.
    struct Entry {
        std::uint32_t node;
        Matrix parent;
        bool leaving; // marks the end of the node's subtree on the stack
    };
    std::vector<Entry> stack;
    for (const fx::gltf::Scene& scene : document.scenes)
        for (const std::uint32_t root : scene.nodes) {
            checkedAt(document.nodes, root);
            stack.push_back({root, IDENTITY, false});
        }
    std::vector<PrimitiveInstance> instances;
    std::vector<bool> onPath(document.nodes.size(), false);
    std::size_t visits = 0;
    bool cycleReported = false;
    while (!stack.empty()) {
        // A copy, because pop_back and the later push_back calls would leave a reference into the
        // stack dangling.
        const Entry entry = stack.back();
        stack.pop_back();
        if (entry.leaving) {
            // The whole subtree is done, so the node may be entered again from another parent.
            // Without this reset a node shared by two parents would be placed once and then be
            // mistaken for a cycle.
            onPath[entry.node] = false;
            continue;
        }
        if (onPath[entry.node]) {
            if (!cycleReported)
                warnings += L"glTF decoder: node hierarchy has a cycle.\n";
            cycleReported = true;
            continue;
        }
        // Counts nodes entered, even those without a mesh, since sharing can multiply them: a
        // chain of 20 nodes that each list the next one twice would lead to 2^20 - 1 = 1,048,575
        // visits and is stopped here.
        if (++visits > MAX_INSTANCES)
            throw std::runtime_error("glTF decoder: too many node instances");
        const fx::gltf::Node& node = document.nodes[entry.node];
        const Matrix world = multiplyMatrix(entry.parent, localMatrix(node));
        if (node.mesh >= 0) {
            const fx::gltf::Mesh& mesh = checkedAt(document.meshes, node.mesh);
            for (const fx::gltf::Primitive& primitive : mesh.primitives) {
                if (primitive.mode != Mode::Triangles && primitive.mode != Mode::TriangleStrip &&
                    primitive.mode != Mode::TriangleFan)
                    continue;
                // A second limit is needed because one visited node adds as many instances as its
                // mesh has triangle primitives.
                if (instances.size() >= MAX_INSTANCES)
                    throw std::runtime_error("glTF decoder: too many node instances");
                instances.push_back(makeInstance(document, mesh, primitive, world));
            }
        }
        // The leaving entry goes below the children on the stack, so it is popped only after all
        // their subtrees. Until then the node counts as an ancestor, and meeting it again is a
        // cycle.
        onPath[entry.node] = true;
        stack.push_back({entry.node, {}, true});
        for (const std::int32_t child : node.children) {
            checkedAt(document.nodes, child);
            stack.push_back({static_cast<std::uint32_t>(child), world, false});
        }
    }
    return instances;
}

// A translated material and, per UV set of the mesh, the glTF texture coordinate set that feeds
// it. A negative mapping entry leaves that UV set unfilled.
struct MaterialSlot {
    std::shared_ptr<moxx::Material> material;
    UVSetMapping mapping{};
};

std::shared_ptr<moxx::Material> defaultMaterial() {
    moxx::MaterialBuilder builder;
    return builder.createSharedAndReset();
}

// Translates only materials that some instance refers to, each once, however many instances share
// it. The slot at -1 is put in first, so instances without a material find it and never reach the
// indexing below.
std::unordered_map<std::int32_t, MaterialSlot> translateMaterials(const std::vector<PrimitiveInstance>& instances,
                                                                  const MaterialContext& context) {
    std::unordered_map<std::int32_t, MaterialSlot> slots;
    slots[-1] = {defaultMaterial(), UVSetMapping{}};
    for (const PrimitiveInstance& instance : instances) {
        if (slots.count(instance.material) > 0)
            continue;
        const fx::gltf::Material& material = context.document.materials[static_cast<std::size_t>(instance.material)];
        moxx::MaterialBuilder builder;
        MaterialSlot slot;
        // Starts with every UV set unused; translateMaterial receives the mapping to fill in, and
        // buildMesh skips what is still negative.
        slot.mapping.fill(-1);
        if (translateMaterial(builder, slot.mapping, material, context)) {
            slot.material = builder.createSharedAndReset(&context.warnings);
        } else {
            // A fresh slot replaces the whole old one, so a mapping that was half filled before
            // the failure is not used. The asset still loads, with the default material and a
            // warning.
            slot = {defaultMaterial(), UVSetMapping{}};
            context.warnings +=
                util::StringUtils::fromUTF8("glTF decoder: failed to read material " + material.name + ".\n");
        }
        slots.emplace(instance.material, std::move(slot));
    }
    return slots;
}

// Only TEXCOORD_0 and TEXCOORD_1 are kept in an instance, so a material asking for set 2 or higher
// ends the whole decode, whereas a set that is merely absent gives an empty view and a warning in
// buildMesh.
const AccessorView& uvSource(const PrimitiveInstance& instance, std::int32_t texCoordSet) {
    if (texCoordSet == 0)
        return instance.texCoord0;
    if (texCoordSet == 1)
        return instance.texCoord1;
    throw std::runtime_error("Invalid UV set access");
}

// Flattens a view into consecutive values, element by element: 4 positions read with 3 components
// give 12 doubles. The count is widened before the multiplication so that the product is not
// computed in 32 bits.
std::vector<double> coordinates(const AccessorView& view, std::uint32_t components) {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(view.count) * components);
    for (std::uint32_t i = 0; i < view.count; ++i)
        for (std::uint32_t j = 0; j < components; ++j)
            out.push_back(view.component(i, j));
    return out;
}

// The three corners of face k, as vertex indices.
std::array<std::uint32_t, 3> faceCorners(const PrimitiveInstance& instance, std::uint32_t k) {
    std::array<std::uint32_t, 3> corners;
    switch (instance.mode) {
    case Mode::TriangleStrip:
        // Odd faces swap their last two corners so that all faces of a strip wind the same way:
        // face 0 is 0, 1, 2 and face 1 is 1, 3, 2.
        corners = k % 2 == 0 ? std::array<std::uint32_t, 3>{k, k + 1, k + 2}
                             : std::array<std::uint32_t, 3>{k, k + 2, k + 1};
        break;
    case Mode::TriangleFan: corners = {0, k + 1, k + 2}; break;
    default: corners = {3 * k, 3 * k + 1, 3 * k + 2}; break;
    }
    const std::uint32_t vertexCount = instance.positions.empty() ? 0 : instance.positions.count;
    for (std::uint32_t& c : corners) {
        // Up to here the corners are positions in the index list; with an index list they are
        // replaced by the vertex numbers stored there. The range test must follow the replacement,
        // and without positions every corner fails it.
        if (!instance.indices.empty())
            c = instance.indices.indexAt(c);
        if (c >= vertexCount)
            indexOutOfRange();
    }
    return corners;
}

// Builds the mesh in the primitive's own coordinates and hands over the world matrix only at the
// end. One set of corners serves positions, normals and UVs alike, since glTF has a single index
// list for all attributes of a primitive.
std::shared_ptr<moxx::Mesh> buildMesh(const PrimitiveInstance& instance, const MaterialSlot& slot,
                                      std::wstring& warnings) {
    moxx::MeshBuilder builder;
    builder.setName(instance.name);
    const auto materialIndex = static_cast<std::uint32_t>(builder.addMaterial(slot.material));
    if (!instance.positions.empty())
        builder.addVertexCoords(coordinates(instance.positions, 3));
    if (!instance.normals.empty())
        builder.addNormalCoords(coordinates(instance.normals, 3));
    // Remembers which UV sets really received coordinates, so that the face loop does not set
    // indices for a set that was skipped.
    std::array<bool, 10> uvSetFilled{};
    for (std::size_t set = 0; set < slot.mapping.size(); ++set) {
        if (slot.mapping[set] < 0)
            continue;
        const AccessorView& source = uvSource(instance, slot.mapping[set]);
        if (source.empty()) {
            warnings += L"glTF decoder: material trying to use undefined UV set.\n";
            continue;
        }
        std::vector<double> uvs = coordinates(source, 2);
        // Flips v, because glTF puts the texture origin at the upper left: 0.25 becomes 0.75. The
        // loop starts at 1 and steps by 2, so u is left alone.
        for (std::size_t i = 1; i < uvs.size(); i += 2)
            uvs[i] = 1.0 - uvs[i];
        builder.addUVCoords(set, uvs);
        uvSetFilled[set] = true;
    }
    const std::uint64_t corners = !instance.indices.empty()     ? instance.indices.count
                                  : !instance.positions.empty() ? instance.positions.count
                                                                : 0;
    // Seven corners make 2 faces as a list, with the odd corner dropped, and 5 as a strip or fan.
    // The test for fewer than 3 keeps the unsigned subtraction from wrapping to a huge count.
    const std::uint64_t faces = instance.mode == Mode::Triangles ? corners / 3 : (corners < 3 ? 0 : corners - 2);
    for (std::uint32_t k = 0; k < faces; ++k) {
        const std::array<std::uint32_t, 3> c = faceCorners(instance, k);
        const std::vector<std::uint32_t> face(c.begin(), c.end());
        const std::size_t f = builder.addFace();
        builder.setFaceVertexIndices(f, face);
        if (!instance.normals.empty())
            builder.setFaceNormalIndices(f, face);
        for (std::size_t set = 0; set < slot.mapping.size(); ++set)
            if (uvSetFilled[set])
                builder.setFaceUVIndices(f, set, face);
        builder.setFaceMaterialIndex(f, materialIndex);
    }
    moxx::MeshBuilder placed(builder, std::vector<double>(instance.transform.begin(), instance.transform.end()));
    return placed.createSharedAndReset(&warnings);
}

// An unsupported extension ends the decode when it is required but only adds a warning when it is
// merely used. Required names are tested first, so a name in both lists throws before any warning
// about it.
void checkExtensions(const fx::gltf::Document& document, const std::shared_ptr<moxx::URI>& uri,
                     std::wstring& warnings) {
    const std::set<std::string>& supported = GLTFDecoder::supportedExtensions();
    for (const std::string& name : document.extensionsRequired)
        if (supported.count(name) == 0) {
            moxx::LogError("glTF decoder: File %s requires extension %s which is not supported. Asset cannot be "
                           "loaded.") %
                util::StringUtils::toUTF8(uri ? uri->getPath() : std::wstring()) % name;
            throw std::runtime_error("glTF decoder: " + name + " required. Asset cannot be loaded.");
        }
    for (const std::string& name : document.extensionsUsed)
        if (supported.count(name) == 0)
            warnings += util::StringUtils::fromUTF8("glTF decoder: File is using extension " + name +
                                                    " which is not supported. Asset might not be fully handled.\n");
}

// The innermost of the failures nested in one another.
std::string innermostText(const std::exception& failure) {
    try {
        // Returns normally when nothing is nested, and then this failure is the innermost one and
        // its own text is used.
        std::rethrow_if_nested(failure);
    } catch (const std::exception& inner) {
        return innermostText(inner);
    }
    return failure.what();
}

// The document and, for a GLB, its BIN chunk; a failure names the asset and the cause (a syntax
// error, a size or nesting limit, a broken container).
fx::gltf::Document readDocument(std::istream& stream, bool binary, const std::string& asset) {
    try {
        if (!binary)
            return fx::gltf::readTextDocument(stream);
        std::uint32_t binaryChunkOffset = 0;
        fx::gltf::Document document = fx::gltf::readBinaryDocument(stream, binaryChunkOffset);
        // Has to follow readBinaryDocument directly, since that call leaves the stream at the end
        // of the JSON chunk, where this one continues.
        fx::gltf::readBinaryChunk(document, stream);
        return document;
    } catch (const fx::gltf::invalid_gltf_document& failure) {
        throw std::runtime_error("glTF decoder: cannot read " + asset + ": " + innermostText(failure));
    }
}

} // namespace

GLTFDecoder::GLTFDecoder() = default;
GLTFDecoder::~GLTFDecoder() = default;

const std::set<std::string>& GLTFDecoder::supportedExtensions() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::set<std::string> names = {"KHR_materials_pbrSpecularGlossiness", "MSFT_lod"};
    return names;
}

void GLTFDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream,
                         mox::Cache* cache, const std::wstring& key, const moxx::ResolveMap* resolveMap,
                         std::wstring& warnings) {
    const std::shared_ptr<moxx::URI> uri = moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    const std::wstring extension = uri ? uri->getExtension() : std::wstring();
    // Without a URI the extension is empty and the asset is refused here, so uri is set in
    // everything that follows.
    if (extension != L".glb" && extension != L".gltf")
        throw std::runtime_error("glTF decoder: Unrecognized asset.");
    fx::gltf::Document document =
        readDocument(stream, extension == L".glb", util::StringUtils::toUTF8(uri ? uri->getPath() : key));
    checkExtensions(document, uri, warnings);
    loadBuffers(document, cache, key, resolveMap);

    const std::vector<PrimitiveInstance> instances = walkScenes(document, warnings);
    TextureTable textures;
    // The texture table and the warnings are shared by all materials of this asset; textures is
    // declared before the context and so outlives it.
    const MaterialContext context{document, textures, cache, key, resolveMap, warnings};
    const std::unordered_map<std::int32_t, MaterialSlot> materials = translateMaterials(instances, context);

    moxx::GeometryBuilder geometry;
    geometry.setURI(uri);
    for (const PrimitiveInstance& instance : instances)
        geometry.addMesh(buildMesh(instance, materials.at(instance.material), warnings));
    // results changes only in this last step, so a decode that throws earlier adds nothing to it,
    // though warnings may already have grown.
    results.push_back(geometry.createShared(&warnings));
}
