/*
 * Turns an accessor index into a bounds-checked view of raw buffer bytes and reads numbers out of
 * it. makeAccessorView does the range checking once, using the size helpers, and the view's
 * readers then compute addresses without checking again. A view points into the document, so the
 * buffers must hold their bytes before it is made and must stay unchanged while it is in use.
 */
#include "gltf/GLTFAccessors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gltfdecode {

namespace {

using ComponentType = fx::gltf::Accessor::ComponentType;

// Copies the bytes because an element may start at any address; dereferencing a cast pointer would
// need alignment.
template <typename T> T load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

[[noreturn]] void wrongType() {
    throw std::runtime_error("gltf: Wrong accessor type");
}

} // namespace

std::uint8_t componentSize(ComponentType componentType) {
    switch (componentType) {
    case ComponentType::Byte:
    case ComponentType::UnsignedByte: return 1;
    case ComponentType::Short:
    case ComponentType::UnsignedShort: return 2;
    case ComponentType::UnsignedInt:
    case ComponentType::Float: return 4;
    default: throw std::runtime_error("gltf: Wrong accessor component type");
    }
}

std::uint32_t componentCount(fx::gltf::Accessor::Type type) {
    using T = fx::gltf::Accessor::Type;
    switch (type) {
    case T::Scalar: return 1;
    case T::Vec2: return 2;
    case T::Vec3: return 3;
    case T::Vec4:
    case T::Mat2: return 4;
    case T::Mat3: return 9;
    case T::Mat4: return 16;
    default: wrongType();
    }
}

// Needs i below count and j within the components the view was made for. With stride 12 and 4-byte
// components, i = 2 and j = 1 read at byte 24 + 4 = 28. Normalized integers are not scaled: an
// unsigned byte 255 gives 255.0.
double AccessorView::component(std::uint32_t i, std::uint32_t j) const {
    const std::uint8_t* at = data + static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(j) * componentSize;
    switch (accessor->componentType) {
    case ComponentType::Byte: return load<std::int8_t>(at);
    case ComponentType::UnsignedByte: return load<std::uint8_t>(at);
    case ComponentType::Short: return load<std::int16_t>(at);
    case ComponentType::UnsignedShort: return load<std::uint16_t>(at);
    case ComponentType::UnsignedInt: return load<std::uint32_t>(at);
    case ComponentType::Float: return load<float>(at);
    default: wrongType();
    }
}

std::uint32_t AccessorView::indexAt(std::uint32_t i) const {
    const std::uint8_t* at = data + static_cast<std::size_t>(i) * stride;
    switch (accessor->componentType) {
    // Sign extension comes first, so a byte of -1 becomes 4294967295, which a caller's range check
    // can refuse.
    case ComponentType::Byte: return static_cast<std::uint32_t>(static_cast<std::int32_t>(load<std::int8_t>(at)));
    case ComponentType::UnsignedByte: return load<std::uint8_t>(at);
    case ComponentType::Short: return static_cast<std::uint32_t>(static_cast<std::int32_t>(load<std::int16_t>(at)));
    case ComponentType::UnsignedShort: return load<std::uint16_t>(at);
    case ComponentType::UnsignedInt: return load<std::uint32_t>(at);
    case ComponentType::Float: {
        const double truncated = std::trunc(static_cast<double>(load<float>(at)));
        // Written as a negated test so that NaN fails too; converting an out-of-range float to an
        // integer would be undefined. 2.9 gives 2, and -0.5 truncates to negative zero, which
        // passes as 0.
        if (!(truncated >= 0.0 && truncated <= 4294967295.0))
            indexOutOfRange();
        return static_cast<std::uint32_t>(truncated);
    }
    default: wrongType();
    }
}

AccessorView makeAccessorView(const fx::gltf::Document& document, std::uint32_t accessorIndex,
                              std::uint32_t componentsRead) {
    const fx::gltf::Accessor& accessor = checkedAt(document.accessors, accessorIndex);
    AccessorView view;
    view.accessor = &accessor;
    view.componentSize = componentSize(accessor.componentType);
    if (accessor.sparse.count != 0)
        throw std::runtime_error("glTF decoder: sparse accessors are not supported");
    if (accessor.bufferView < 0)
        throw std::runtime_error("glTF decoder: accessors without buffer view are not supported");
    const fx::gltf::BufferView& bufferView = checkedAt(document.bufferViews, accessor.bufferView);
    const fx::gltf::Buffer& buffer = checkedAt(document.buffers, bufferView.buffer);
    const std::uint32_t components = componentCount(accessor.type);
    // A caller may read more components than the type has, so the larger count sets the bytes the
    // last element needs.
    const std::uint64_t elementSize =
        static_cast<std::uint64_t>(std::max(components, componentsRead)) * view.componentSize;
    // A byteStride of 0 means tightly packed: 12 for a Vec3 of floats.
    view.stride = bufferView.byteStride != 0 ? bufferView.byteStride : components * view.componentSize;
    view.count = accessor.count;
    // offset + (count - 1) * stride + element size within the data, without overflow.
    const std::uint64_t start = static_cast<std::uint64_t>(bufferView.byteOffset) + accessor.byteOffset;
    const std::uint64_t size = buffer.data.size();
    // With 100 bytes, start 10 and packed float Vec3s, (100 - 10 - 12) / 12 = 6, so 7 elements
    // fit, the last ending at 94. An empty accessor skips the test and keeps data null.
    if (view.count > 0) {
        if (start > size || elementSize > size - start ||
            static_cast<std::uint64_t>(view.count - 1) > (size - start - elementSize) / view.stride)
            throw std::runtime_error("glTF decoder: accessor data out of range");
        view.data = buffer.data.data() + start;
    }
    return view;
}

} // namespace gltfdecode
