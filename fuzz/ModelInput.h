#pragma once

// The model-file targets resolve an asset as a host does: mox::InitialShapeBuilder::resolveGeometry
// of the key "in" + extension through a resolve map whose entry is the input in memory.
#include <cstddef>
#include <cstdint>

namespace fuzz {

void resolveModel(const std::uint8_t* data, std::size_t size, const wchar_t* extension);

} // namespace fuzz
