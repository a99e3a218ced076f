#pragma once

#include <cstddef>
#include <functional>

namespace util {

// Runs run(0) ... run(count - 1), possibly side by side on other threads; returns when all ran.
using RunPieces = std::function<void(std::size_t count, const std::function<void(std::size_t)>& run)>;

} // namespace util
