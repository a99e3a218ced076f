#pragma once

#include <cstddef>
#include <functional>

namespace fbx {

// Runs piece(0) ... piece(count - 1), each once, in any order, and returns once all have run;
// empty runs them here, one after the other.
using PieceRunner = std::function<void(std::size_t count, const std::function<void(std::size_t)>& piece)>;

void runPieces(const PieceRunner& runner, std::size_t count, const std::function<void(std::size_t)>& piece);

} // namespace fbx
