#pragma once

#include "common/PieceDeflater.h"
#include "fbx/file/PackedBytes.h"
#include "fbx/file/Records.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fbx {

// The zlib streams of long arrays, deflated in pieces of PIECE element bytes that can run on
// any threads: each piece is primed with the 32 KiB of bytes before it and ends on a byte
// boundary (a sync flush, the last one the stream's end), so the pieces join into one stream,
// whose bytes depend only on the array's bytes. An array of one piece gets compress2's bytes.
class ArrayPacking {
public:
    static constexpr std::size_t PIECE = std::size_t(256) << 10;

    // An array whose element bytes lie in memory; they must stay until finish.
    void add(const std::uint8_t* data, std::size_t size, PackedBytes& into);
    // An array whose element bytes are converted from its values a piece at a time.
    void add(const Property& array, PackedBytes& into);

    std::size_t pieceCount() const { return pieces.size(); }
    // Deflates piece k; distinct pieces may run side by side.
    void packPiece(std::size_t k);
    // Joins every array's pieces into its PackedBytes, in add order.
    void finish();
    // finish in two steps, so that the pieces' copies can run side by side: beginJoin makes every
    // array's bytes with their header and checksum, then joinPiece(k) for every k (distinct
    // pieces side by side) copies piece k into its place.
    void beginJoin();
    void joinPiece(std::size_t k);

private:
    struct Array {
        const std::uint8_t* data = nullptr; // null: converted from property
        const Property* property = nullptr;
        std::size_t size = 0;
        std::size_t firstPiece = 0;
        PackedBytes* into = nullptr;
    };
    struct Piece {
        std::size_t array = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
        std::string deflated;
        unsigned long adler = 0;
        bool ok = false;
        std::uint8_t* joinAt = nullptr; // null: the array's bytes failed
    };

    void addPieces(Array array);

    std::vector<Array> arrays;
    std::vector<Piece> pieces;
    common::PieceDeflaters deflaters;
};

// The stream of size bytes, its pieces deflated one after the other.
PackedBytes packBytes(const std::uint8_t* data, std::size_t size);

// The stream the binary writer would make of these values as a 'd' or an 'i' array, added to
// packing and made by it; null where the writer keeps the array uncompressed or cannot take it,
// and where the element bytes are no copy of the values (big-endian hosts). The values must stay
// until packing's finish.
std::shared_ptr<const PackedBytes> packAhead(ArrayPacking& packing, const std::vector<double>& values);
std::shared_ptr<const PackedBytes> packAhead(ArrayPacking& packing, const std::vector<std::int32_t>& values);

} // namespace fbx
