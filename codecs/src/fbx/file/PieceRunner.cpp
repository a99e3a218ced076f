/*
 * Hands the pieces to the given runner, or calls them in index order when it is empty.
 */
#include "fbx/file/PieceRunner.h"

namespace fbx {

void runPieces(const PieceRunner& runner, std::size_t count, const std::function<void(std::size_t)>& piece) {
    if (count == 0)
        return;
    if (runner) {
        runner(count, piece);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        piece(i);
}

} // namespace fbx
