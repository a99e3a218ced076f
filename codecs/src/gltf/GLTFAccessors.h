#pragma once

// Typed windows onto the bytes of accessors, made only after the accessor's extent has been
// checked against its buffer's data, and the checked index lookups of the glTF decoder.

#include "gltf/GLTFDocument.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace gltfdecode {

[[noreturn]] inline void indexOutOfRange() {
    throw std::runtime_error("glTF decoder: index out of range");
}

template <typename T, typename Index> const T& checkedAt(const std::vector<T>& list, Index index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= list.size())
        indexOutOfRange();
    return list[static_cast<std::size_t>(index)];
}

// 5120/5121: 1, 5122/5123: 2, 5125/5126: 4; otherwise "gltf: Wrong accessor component type".
std::uint8_t componentSize(fx::gltf::Accessor::ComponentType componentType);
// Scalar 1 to Mat4 16; otherwise "gltf: Wrong accessor type".
std::uint32_t componentCount(fx::gltf::Accessor::Type type);

struct AccessorView {
    const fx::gltf::Accessor* accessor = nullptr; // null: the view is empty
    const std::uint8_t* data = nullptr;            // element 0; null without elements
    std::uint8_t componentSize = 0;
    std::uint32_t stride = 0;
    std::uint32_t count = 0;

    bool empty() const { return accessor == nullptr; }
    // Component j of element i by value (integer types keep their integer values).
    double component(std::uint32_t i, std::uint32_t j) const;
    // The first component of element i as an unsigned index; integer types by bit pattern,
    // floats truncated, refused when the truncation is no unsigned 32-bit value.
    std::uint32_t indexAt(std::uint32_t i) const;
};

// The view of an accessor of which componentsRead components per element are read. Fails with
// "glTF decoder: index out of range" for a bad accessor, buffer view or buffer index and with
// "glTF decoder: accessor data out of range" when the elements do not lie inside the buffer's
// data.
AccessorView makeAccessorView(const fx::gltf::Document& document, std::uint32_t accessorIndex,
                              std::uint32_t componentsRead);

} // namespace gltfdecode
