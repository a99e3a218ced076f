/*
 * Builds a gzip member from separately deflated pieces. The constructor writes the header, write
 * cuts the text, compressWaiting deflates one piece by its index, and appendCompressed joins the
 * results in text order while it carries the checksum and length forward. A single call of finish
 * must come last, since it closes the deflate stream and writes the trailer.
 */
#include "common/DeflatePieces.h"


#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace common {

namespace {

constexpr std::size_t WINDOW = PieceDeflater::WINDOW;

} // namespace

struct DeflatePieces::Piece {
    std::string text;
    std::string dictionary;
    bool last = false;
    std::string compressed;
    std::size_t size = 0;
    uLong crc = 0;
};

DeflatePieces::DeflatePieces(std::string& out, moxx::EncodeTasks& tasks, std::string failure, int level)
    : out(out), tasks(tasks), failure(std::move(failure)), deflaters(level), crc(crc32_z(0, nullptr, 0)) {
    // No file name, no comment, a zero time stamp, no extra flags, OS 255: the same text always
    // gives the same bytes.
    out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    current.reserve(PIECE_SIZE);
}

DeflatePieces::~DeflatePieces() = default;

void DeflatePieces::write(const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, PIECE_SIZE - current.size());
        current.append(data, n);
        data += n;
        size -= n;
        if (current.size() == PIECE_SIZE) {
            // Waiting pieces are compressed here only when one more is full, so the plain text
            // held, dictionaries aside, is at most 64 waiting pieces and the full one: 65 x 256
            // KiB.
            if (pieces.size() == MAX_WAITING)
                compressWaitingOnTasks();
            cutPiece();
        }
    }
}

void DeflatePieces::cutPiece() {
    auto piece = std::make_unique<Piece>();
    piece->dictionary = std::move(dictionary);
    // Must run before current is moved away. For a full piece it copies the text from 262144 -
    // 32768 = 229376 to the end; a shorter text is copied whole.
    dictionary.assign(current, current.size() - std::min(current.size(), WINDOW));
    piece->text = std::move(current);
    pieces.push_back(std::move(piece));
    current = std::string();
    current.reserve(PIECE_SIZE);
}

void DeflatePieces::compressWaiting(std::size_t i) {
    Piece& piece = *pieces[i];
    const auto* text = reinterpret_cast<const Bytef*>(piece.text.data());
    piece.size = piece.text.size();
    piece.crc = crc32_z(0, text, piece.size);
    if (!deflaters.deflatePiece(reinterpret_cast<const unsigned char*>(piece.dictionary.data()), piece.dictionary.size(),
                                text, piece.size, piece.last, piece.compressed))
        throw std::runtime_error(failure);
    // Swapping with an empty temporary gives the memory back, whereas clear() may keep the
    // capacity until the piece is destroyed.
    std::string().swap(piece.text);
    std::string().swap(piece.dictionary);
}

void DeflatePieces::appendCompressed() {
    for (const std::unique_ptr<Piece>& piece : pieces) {
        out.append(piece->compressed);
        // Each piece's checksum was started afresh, so combining needs the length of the piece
        // being added and works only in text order.
        crc = crc32_combine(crc, piece->crc, static_cast<z_off_t>(piece->size));
        length += piece->size;
    }
    pieces.clear();
}

void DeflatePieces::compressWaitingOnTasks() {
    tasks.run(pieces.size(), [this](std::size_t i) { compressWaiting(i); });
    appendCompressed();
}

void DeflatePieces::finish() {
    auto piece = std::make_unique<Piece>();
    piece->dictionary = std::move(dictionary);
    piece->text = std::move(current);
    // This piece may be empty, when the text is empty or a multiple of PIECE_SIZE long, but it is
    // still needed to carry the end of the deflate stream.
    piece->last = true;
    pieces.push_back(std::move(piece));
    compressWaitingOnTasks();
    // The CRC-32 and the length modulo 2^32, least significant byte first.
    for (const std::uint64_t word : {std::uint64_t{crc}, length})
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<char>((word >> (8 * b)) & 0xFFu));
}

} // namespace common
