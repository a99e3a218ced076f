#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace util {

// Rebuilds a hole list of groups (outer face, hole faces..., 0xFFFFFFFF) from untrusted values:
// empty when values is null, holds fewer than two values or does not end with the terminator.
// A terminator where a group would start is skipped. Outer faces keep the order of their first
// group; outer faces not below faceCount are skipped with their holes; holes not below
// faceCount, equal to their outer face or listed before are dropped; groups of one outer face
// are merged; outer faces left without holes are dropped. The one normaliser of initial-shape
// holes and of the mesh's hole repair.
void sanitizeHoleList(const std::uint32_t* values, std::size_t count, std::size_t faceCount,
                      std::vector<std::uint32_t>& out);

} // namespace util
