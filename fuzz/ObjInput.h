#pragma once

// The OBJ and MTL targets resolve a footprint as a host does: mox::InitialShapeBuilder::
// resolveGeometry of "in.obj" through a resolve map whose "in.obj" and "in.mtl" are in memory.
#include <cstddef>
#include <cstdint>

namespace fuzz {

void resolveFootprint(const std::uint8_t* obj, std::size_t objSize, const std::uint8_t* mtl, std::size_t mtlSize);

} // namespace fuzz
