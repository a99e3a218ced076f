#include "gltf/GLTFEncoder.h"

#include "moxx/Mesh.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Floats gathered in a small block and appended a block at a time: an insert per float was
// most of the vertex streams' time, and a buffer resized for the stream first is filled twice.
class FloatBlock {
public:
    explicit FloatBlock(std::vector<std::uint8_t>& data) : data(data) {}
    void put(float value) {
        if (count == CAPACITY)
            flush();
        values[count++] = value;
    }
    // Appends what is still gathered; called once the stream is complete.
    void flush() {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
        data.insert(data.end(), bytes, bytes + 4 * count);
        count = 0;
    }

private:
    static constexpr std::size_t CAPACITY = 1024;
    std::vector<std::uint8_t>& data;
    float values[CAPACITY];
    std::size_t count = 0;
};

// The sets of colormap, opacitymap, normalmap, emissivemap, occlusionmap, roughnessmap and
// metallicmap: the first that has coordinates is the document's one set.
std::optional<std::size_t> texCoordSet(const moxx::Mesh& mesh) {
    static const std::size_t sets[] = {0, 4, 5, 6, 7, 8, 9};
    for (const std::size_t candidate : sets)
        if (candidate < mesh.getUVSetsCount() && !mesh.getUVCoords(candidate).empty())
            return candidate;
    return std::nullopt;
}

std::uint32_t componentCount(fx::gltf::Accessor::Type type) {
    return type == fx::gltf::Accessor::Type::Vec2 ? 2 : 3;
}

// The Newell normal of a face, unit length; (0, 1, 0) for a degenerate face.
std::array<float, 3> faceNormal(const moxx::Mesh& mesh, std::size_t face) {
    const std::vector<double>& v = mesh.getVertexCoords();
    const std::uint32_t n = mesh.getFaceVertexCount(face);
    const std::uint32_t* indices = mesh.getFaceVertexIndices(face);
    double x = 0, y = 0, z = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        const double* a = &v[3 * std::size_t{indices[k]}];
        const double* b = &v[3 * std::size_t{indices[(k + 1) % n]}];
        x += (a[1] - b[1]) * (a[2] + b[2]);
        y += (a[2] - b[2]) * (a[0] + b[0]);
        z += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0) || !std::isfinite(length))
        return {0.0f, 1.0f, 0.0f};
    return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

} // namespace

std::int32_t GLTFEncoder::addVertexAccessor(fx::gltf::Document& document, std::uint32_t byteOffset, std::uint32_t count,
                                            fx::gltf::Accessor::Type type) {
    fx::gltf::BufferView view;
    view.buffer = static_cast<std::int32_t>(document.buffers.size()) - 1;
    view.byteOffset = byteOffset;
    view.byteLength = count * componentCount(type) * 4;
    view.target = fx::gltf::BufferView::TargetType::ArrayBuffer;
    document.bufferViews.push_back(view);
    fx::gltf::Accessor accessor;
    accessor.bufferView = static_cast<std::int32_t>(document.bufferViews.size()) - 1;
    accessor.count = count;
    accessor.componentType = fx::gltf::Accessor::ComponentType::Float;
    accessor.type = type;
    document.accessors.push_back(std::move(accessor));
    return static_cast<std::int32_t>(document.accessors.size()) - 1;
}

void GLTFEncoder::writePositions(const moxx::Mesh& mesh, fx::gltf::Document& document, fx::gltf::Primitive& primitive,
                                 fx::gltf::Buffer& buffer) {
    const auto offset = static_cast<std::uint32_t>(buffer.data.size());
    const std::vector<double>& v = mesh.getVertexCoords();
    std::vector<float> minimum(3, std::numeric_limits<float>::max());
    std::vector<float> maximum(3, -std::numeric_limits<float>::max());
    const std::size_t faces = mesh.getFaceCount();
    // Room for all of the mesh's streams, so that its normals and coordinates do not move the buffer.
    const std::size_t normalBytes = mesh.getVertexNormalsCoords().empty() ? 0 : faces * 36;
    const std::size_t texCoordBytes = texCoordSet(mesh) ? faces * 24 : 0;
    buffer.data.reserve(buffer.data.size() + faces * 36 + normalBytes + texCoordBytes);
    FloatBlock block(buffer.data);
    for (std::size_t f = 0; f < faces; ++f) {
        const std::uint32_t* indices = mesh.getFaceVertexIndices(f);
        for (int k = 0; k < 3; ++k)
            for (std::size_t a = 0; a < 3; ++a) {
                const auto value = static_cast<float>(v[3 * std::size_t{indices[k]} + a]);
                block.put(value);
                minimum[a] = std::min(minimum[a], value);
                maximum[a] = std::max(maximum[a], value);
            }
    }
    block.flush();
    const std::int32_t accessor =
        addVertexAccessor(document, offset, static_cast<std::uint32_t>(3 * faces), fx::gltf::Accessor::Type::Vec3);
    primitive.attributes["POSITION"] = static_cast<std::uint32_t>(accessor);
    document.accessors[accessor].min = std::move(minimum);
    document.accessors[accessor].max = std::move(maximum);
}

void GLTFEncoder::writeNormals(const moxx::Mesh& mesh, fx::gltf::Document& document, fx::gltf::Primitive& primitive,
                               fx::gltf::Buffer& buffer) {
    const std::vector<double>& normals = mesh.getVertexNormalsCoords();
    if (normals.empty())
        return;
    const auto offset = static_cast<std::uint32_t>(buffer.data.size());
    const std::size_t faces = mesh.getFaceCount();
    FloatBlock block(buffer.data);
    for (std::size_t f = 0; f < faces; ++f) {
        const std::uint32_t* indices =
            mesh.getFaceVertexNormalCount(f) >= 3 ? mesh.getFaceVertexNormalIndices(f) : nullptr;
        if (indices == nullptr) {
            // A zero vector is no valid glTF normal.
            const std::array<float, 3> n = faceNormal(mesh, f);
            for (int k = 0; k < 3; ++k)
                for (const float c : n)
                    block.put(c);
            continue;
        }
        for (int k = 0; k < 3; ++k)
            for (std::size_t a = 0; a < 3; ++a)
                block.put(static_cast<float>(normals[3 * std::size_t{indices[k]} + a]));
    }
    block.flush();
    const std::int32_t accessor =
        addVertexAccessor(document, offset, static_cast<std::uint32_t>(3 * faces), fx::gltf::Accessor::Type::Vec3);
    primitive.attributes["NORMAL"] = static_cast<std::uint32_t>(accessor);
}

void GLTFEncoder::writeTexCoords(const moxx::Mesh& mesh, fx::gltf::Document& document, fx::gltf::Primitive& primitive,
                                 fx::gltf::Buffer& buffer) {
    const std::optional<std::size_t> found = texCoordSet(mesh);
    if (!found)
        return;
    const std::size_t set = *found;
    const std::vector<double>& uvs = mesh.getUVCoords(set);
    const auto offset = static_cast<std::uint32_t>(buffer.data.size());
    const std::size_t faces = mesh.getFaceCount();
    FloatBlock block(buffer.data);
    for (std::size_t f = 0; f < faces; ++f) {
        const std::uint32_t* indices = mesh.getFaceUVCount(f, set) >= 3 ? mesh.getFaceUVIndices(f, set) : nullptr;
        for (int k = 0; k < 3; ++k) {
            if (indices == nullptr) {
                block.put(0.0f);
                block.put(1.0f);
                continue;
            }
            const std::size_t i = 2 * std::size_t{indices[k]};
            block.put(static_cast<float>(uvs[i]));
            block.put(1.0f - static_cast<float>(uvs[i + 1]));
        }
    }
    block.flush();
    const std::int32_t accessor =
        addVertexAccessor(document, offset, static_cast<std::uint32_t>(3 * faces), fx::gltf::Accessor::Type::Vec2);
    primitive.attributes["TEXCOORD_0"] = static_cast<std::uint32_t>(accessor);
}
