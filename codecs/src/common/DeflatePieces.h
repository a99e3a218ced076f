#pragma once

#include "common/PieceDeflater.h"
#include "moxx/EncodeTasks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace common {

// One gzip member (no name, time stamp 0, OS 255) of a text taken as it is made, compressed in
// pieces that threads can deflate side by side. The text is cut every PIECE_SIZE bytes counted
// from its start, each piece deflated on its own with the 32 KiB before it as its dictionary and
// ended byte-aligned, so the pieces join into one deflate stream: the bytes depend on the text
// alone, not on how it comes in writes nor on which threads compress it.
//
// Full pieces wait until compressWaiting runs them (beside other work, on any threads) and
// appendCompressed adds them to the output in order; past MAX_WAITING the calling thread runs
// them on its tasks at once, so that the plain text held stays bounded.
class DeflatePieces {
public:
    static constexpr std::size_t PIECE_SIZE = std::size_t{1} << 18;
    static constexpr std::size_t MAX_WAITING = 64;

    // out receives the compressed bytes; failure is the message a zlib failure is thrown with.
    // level is zlib's (-1 is its default); tasks runs the waiting pieces where this thread does.
    DeflatePieces(std::string& out, moxx::EncodeTasks& tasks, std::string failure, int level = -1);
    ~DeflatePieces();
    DeflatePieces(const DeflatePieces&) = delete;
    DeflatePieces& operator=(const DeflatePieces&) = delete;

    void write(const char* data, std::size_t size);

    // Full pieces not yet compressed; compressWaiting(i) for each i < waiting() may run on any
    // threads at once, and appendCompressed once they all have.
    std::size_t waiting() const { return pieces.size(); }
    void compressWaiting(std::size_t i);
    void appendCompressed();

    // Compresses the rest as the last piece and appends the trailer; nothing is written after.
    void finish();

private:
    struct Piece;

    void cutPiece();
    void compressWaitingOnTasks();

    std::string& out;
    moxx::EncodeTasks& tasks;
    const std::string failure;
    PieceDeflaters deflaters;
    // The text of the piece being filled, and the 32 KiB of text before it.
    std::string current;
    std::string dictionary;
    std::vector<std::unique_ptr<Piece>> pieces;
    unsigned long crc;
    std::uint64_t length = 0;
};

} // namespace common
