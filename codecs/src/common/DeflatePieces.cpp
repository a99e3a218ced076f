#include "common/DeflatePieces.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace common {

namespace {

constexpr std::size_t WINDOW = std::size_t{1} << MAX_WBITS;

struct StreamEnd {
    z_stream& stream;
    ~StreamEnd() { deflateEnd(&stream); }
};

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
    : out(out), tasks(tasks), failure(std::move(failure)), level(level), crc(crc32_z(0, nullptr, 0)) {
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
            if (pieces.size() == MAX_WAITING)
                compressWaitingOnTasks();
            cutPiece();
        }
    }
}

void DeflatePieces::cutPiece() {
    auto piece = std::make_unique<Piece>();
    piece->dictionary = std::move(dictionary);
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
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error(failure);
    const StreamEnd end{stream};
    if (!piece.dictionary.empty() &&
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(piece.dictionary.data()),
                             static_cast<uInt>(piece.dictionary.size())) != Z_OK)
        throw std::runtime_error(failure);
    // The bound leaves out the flush marker; the loop grows the room should it still be short.
    piece.compressed.resize(deflateBound(&stream, piece.text.size()) + 16);
    stream.next_in = const_cast<Bytef*>(text);
    stream.avail_in = static_cast<uInt>(piece.text.size());
    std::size_t made = 0;
    // Until deflate leaves room: all input taken and flushed (for the last piece, the stream ended).
    do {
        if (made == piece.compressed.size())
            piece.compressed.resize(2 * made);
        stream.next_out = reinterpret_cast<Bytef*>(piece.compressed.data() + made);
        stream.avail_out = static_cast<uInt>(piece.compressed.size() - made);
        if (deflate(&stream, piece.last ? Z_FINISH : Z_SYNC_FLUSH) == Z_STREAM_ERROR)
            throw std::runtime_error(failure);
        made = piece.compressed.size() - stream.avail_out;
    } while (stream.avail_out == 0);
    piece.compressed.resize(made);
    std::string().swap(piece.text);
    std::string().swap(piece.dictionary);
}

void DeflatePieces::appendCompressed() {
    for (const std::unique_ptr<Piece>& piece : pieces) {
        out.append(piece->compressed);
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
    piece->last = true;
    pieces.push_back(std::move(piece));
    compressWaitingOnTasks();
    // The CRC-32 and the length modulo 2^32, least significant byte first.
    for (const std::uint64_t word : {std::uint64_t{crc}, length})
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<char>((word >> (8 * b)) & 0xFFu));
}

} // namespace common
