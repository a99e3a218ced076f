#pragma once

// Building glTF documents in tests and benchmarks: typed values appended to buffer 0 as buffer
// views, and accessors over them.

#include "gltf/GLTFDocument.h"

#include <cstdint>
#include <vector>

namespace codecstest {

// Appends the bytes of values to a buffer, aligned to 4, and returns their buffer view.
template <typename T>
std::int32_t appendView(fx::gltf::Document& document, const std::vector<T>& values,
                        fx::gltf::BufferView::TargetType target) {
    fx::gltf::Buffer& buffer = document.buffers.at(0);
    while (buffer.data.size() % 4 != 0)
        buffer.data.push_back(0);
    fx::gltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = static_cast<std::uint32_t>(buffer.data.size());
    view.byteLength = static_cast<std::uint32_t>(values.size() * sizeof(T));
    view.target = target;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.data());
    buffer.data.insert(buffer.data.end(), bytes, bytes + view.byteLength);
    buffer.byteLength = static_cast<std::uint32_t>(buffer.data.size());
    document.bufferViews.push_back(view);
    return static_cast<std::int32_t>(document.bufferViews.size() - 1);
}

inline std::uint32_t addAccessor(fx::gltf::Document& document, std::int32_t view,
                                 fx::gltf::Accessor::ComponentType componentType, fx::gltf::Accessor::Type type,
                                 std::uint32_t count) {
    fx::gltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    document.accessors.push_back(accessor);
    return static_cast<std::uint32_t>(document.accessors.size() - 1);
}

} // namespace codecstest
