#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace common {

// Raw deflate of one piece of a stream that threads deflate side by side: the piece is primed
// with the bytes before it (the last WINDOW of them count) and ends byte-aligned with a sync
// flush, the stream's last piece with its end, so that pieces deflated apart join into one
// deflate stream whose bytes depend only on the data and where it was cut. The state is reset
// for every piece, which spares the allocation and clearing a fresh one would make.
class PieceDeflater {
public:
    static constexpr std::size_t WINDOW = std::size_t{1} << 15;

    // level is zlib's (-1 its default); window bits 15, memory level 8, default strategy.
    explicit PieceDeflater(int level = -1);
    ~PieceDeflater();
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    // Replaces out by the piece's deflate bytes; false when zlib fails.
    bool deflatePiece(const unsigned char* before, std::size_t beforeSize, const unsigned char* data, std::size_t size,
                      bool last, std::string& out);

private:
    struct State;
    std::unique_ptr<State> state;
};

// Deflaters of one level for pieces running side by side, each reused piece after piece: as many
// are made as pieces run at once.
class PieceDeflaters {
public:
    explicit PieceDeflaters(int level = -1) : level(level) {}

    // As PieceDeflater::deflatePiece, on an idle deflater; may run on several threads at once.
    bool deflatePiece(const unsigned char* before, std::size_t beforeSize, const unsigned char* data, std::size_t size,
                      bool last, std::string& out);

private:
    const int level;
    std::mutex mutex;
    std::vector<std::unique_ptr<PieceDeflater>> idle;
};

} // namespace common
