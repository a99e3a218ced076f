/*
 * Makes zlib streams by cutting arrays into pieces, deflating the pieces independently and joining
 * them between one header and one checksum. Every add must come before the first packPiece,
 * because add grows the vector the pieces live in. All pieces must be packed before beginJoin,
 * which needs their compressed sizes to lay out the output. A failed piece spoils its own array
 * and leaves the others intact.
 */
#include "fbx/file/ArrayPacking.h"

#include "fbx/file/PackedArrays.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fbx {

namespace {

constexpr std::size_t WINDOW = common::PieceDeflater::WINDOW;

// The zlib header compress2 writes at the default level.
constexpr std::uint8_t ZLIB_HEADER[2] = {0x78, 0x9C};

} // namespace


void ArrayPacking::add(const std::uint8_t* data, std::size_t size, PackedBytes& into) {
    addPieces({data, nullptr, size, 0, &into});
}

void ArrayPacking::add(const Property& array, PackedBytes& into) {
    // Values of type 'd' and 'f' are held in numbers, those of the other types in integers.
    const std::size_t count = array.type == 'd' || array.type == 'f' ? array.numbers.size() : array.integers.size();
    addPieces({nullptr, &array, count * arrayElementWidth(array.type), 0, &into});
}

void ArrayPacking::addPieces(Array array) {
    array.firstPiece = pieces.size();
    const std::size_t index = arrays.size();
    std::size_t offset = 0;
    // The body runs at least once, so an empty array still gets one piece, of size 0, and with it
    // a complete stream. An array of 600 KiB becomes pieces of 256, 256 and 88 KiB.
    do {
        const std::size_t size = std::min(PIECE, array.size - offset);
        pieces.push_back({index, offset, size, {}, 0, false});
        offset += size;
    } while (offset < array.size);
    arrays.push_back(array);
}

// A converted array's piece and its window are made here: the element widths (1, 4 or 8 bytes)
// divide both the piece and the window, so they start on elements.
void ArrayPacking::packPiece(std::size_t k) {
    Piece& piece = pieces[k];
    const Array& array = arrays[piece.array];
    // The first piece has nothing before it and gets no window; the second, at offset 262144, is
    // primed from byte 229376 on.
    const std::size_t primed = std::min(WINDOW, piece.offset);
    const std::uint8_t* bytes = nullptr;
    std::vector<std::uint8_t> converted;
    if (array.data != nullptr) {
        bytes = array.data + piece.offset - primed;
    } else if (piece.size + primed > 0) {
        const std::size_t width = arrayElementWidth(array.property->type);
        appendArrayElements(*array.property, (piece.offset - primed) / width, (piece.size + primed) / width, converted);
        bytes = converted.data();
    }
    const bool last = piece.offset + piece.size == array.size;
    piece.ok = deflaters.deflatePiece(bytes, primed, bytes + primed, piece.size, last, piece.deflated);
    // A file's pieces wait for finish: each keeps only its compressed bytes, not the bound's room.
    piece.deflated.shrink_to_fit();
    // The checksum covers the piece's own bytes without the window, which the previous piece
    // already counted.
    piece.adler = adler32_z(adler32_z(0, nullptr, 0), bytes + primed, piece.size);
}

void ArrayPacking::finish() {
    beginJoin();
    for (std::size_t k = 0; k < pieces.size(); ++k)
        joinPiece(k);
}

void ArrayPacking::beginJoin() {
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        const Array& array = arrays[a];
        // An array's pieces lie side by side and end where the next array's begin.
        const std::size_t end = a + 1 < arrays.size() ? arrays[a + 1].firstPiece : pieces.size();
        std::size_t size = sizeof ZLIB_HEADER + 4;
        bool ok = true;
        uLong adler = adler32_z(0, nullptr, 0);
        for (std::size_t k = array.firstPiece; k < end; ++k) {
            size += pieces[k].deflated.size();
            ok = ok && pieces[k].ok;
            // Combining needs just the two checksums and the second part's length, so the array's
            // bytes are not read again.
            adler = adler32_combine(adler, pieces[k].adler, static_cast<z_off_t>(pieces[k].size));
        }
        PackedBytes& into = *array.into;
        into.bytes.reset(static_cast<std::uint8_t*>(std::malloc(size)));
        into.ok = ok && into.bytes != nullptr;
        into.size = into.ok ? size : 0;
        // Pieces of a failed array keep a null joinAt, which makes joinPiece skip the copy.
        if (!into.ok)
            continue;
        std::uint8_t* at = std::copy(std::begin(ZLIB_HEADER), std::end(ZLIB_HEADER), into.bytes.get());
        for (std::size_t k = array.firstPiece; k < end; ++k) {
            pieces[k].joinAt = at;
            at += pieces[k].deflated.size();
        }
        // The Adler-32 of the whole array, most significant byte first.
        for (int b = 3; b >= 0; --b)
            *at++ = static_cast<std::uint8_t>((adler >> (8 * b)) & 0xFFu);
    }
}

void ArrayPacking::joinPiece(std::size_t k) {
    Piece& piece = pieces[k];
    if (piece.joinAt != nullptr)
        std::memcpy(piece.joinAt, piece.deflated.data(), piece.deflated.size());
    // Swapping with an empty string gives the memory back at once, which clear would not promise;
    // it happens for failed arrays too.
    std::string().swap(piece.deflated);
}

PackedBytes packBytes(const std::uint8_t* data, std::size_t size) {
    PackedBytes packed;
    ArrayPacking packing;
    packing.add(data, size, packed);
    for (std::size_t k = 0; k < packing.pieceCount(); ++k)
        packing.packPiece(k);
    packing.finish();
    return packed;
}

} // namespace fbx
