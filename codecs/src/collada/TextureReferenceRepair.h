#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace collada {

// [start, end) of the first "<tag>" (no attributes) up to just after the first "</tag>" that
// follows it; none when either is missing.
std::optional<std::pair<std::size_t, std::size_t>> findElementRange(const std::string& text, const std::string& tag);

// Points every common-profile <texture> that names an image directly at a new sampler2D
// parameter (over a new surface parameter) of its profile, as the schema wants. Only the text of
// library_effects changes, and only when something is repaired; returns the number of repairs.
std::size_t repairTextureReferences(std::string& document);

} // namespace collada
