#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace collada {

// Two faults of the packaged loader in accessors:
// - it reads an accessor parameter's type (required) without looking whether the parameter has
//   one;
// - it divides by an accessor's stride when it lays out a mesh's inputs, reading the stride,
//   white space skipped, from its leading decimal digits into 32 bits: a stride of 0, without
//   leading digits or whose low 32 bits are 0 ends the process with a division by zero. So an
//   accessor's stride must begin with a whole number from 1 to 4294967295.
// The first problem as text ("accessor parameter without a type" before "accessor stride that is
// not a whole number from 1 to 4294967295"), or nothing.
std::optional<std::string> findAccessorProblem(const std::string& document);

// The largest stride the loader reads as itself.
constexpr std::uint64_t MAX_ACCESSOR_STRIDE = 0xFFFFFFFFu;

// The stride the loader reads from an accessor's stride attribute (its value decoded): the leading
// decimal digits after white space; nothing when there are none or they pass MAX_ACCESSOR_STRIDE.
std::optional<std::uint64_t> readAccessorStride(std::string_view value);

} // namespace collada
