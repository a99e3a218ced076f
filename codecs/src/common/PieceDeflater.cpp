/*
 * Compresses the pieces of a split stream, so that threads can work on different pieces at the
 * same time. The pool hands a deflater from its idle list to one call at a time: it holds the lock
 * only while taking and returning it, and compresses unlocked. A deflater resets its zlib stream,
 * sets the preceding bytes as dictionary, then runs deflate until output room is left over.
 */
#include "common/PieceDeflater.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace common {

struct PieceDeflater::State {
    z_stream stream{};
    bool ready = false;
};

PieceDeflater::PieceDeflater(int level) : state(std::make_unique<State>()) {
    // Negative window bits select raw deflate without header or checksum, so joined pieces have
    // nothing foreign between them.
    state->ready = deflateInit2(&state->stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

PieceDeflater::~PieceDeflater() {
    if (state->ready)
        deflateEnd(&state->stream);
}

bool PieceDeflater::deflatePiece(const unsigned char* before, std::size_t beforeSize, const unsigned char* data,
                                 std::size_t size, bool last, std::string& out) {
    z_stream& stream = state->stream;
    if (!state->ready || size > std::numeric_limits<uInt>::max() || deflateReset(&stream) != Z_OK)
        return false;
    // Only the tail counts: of 100000 preceding bytes, the 32768 from offset 67232 on are used.
    const std::size_t primed = std::min(beforeSize, WINDOW);
    if (primed > 0 &&
        deflateSetDictionary(&stream, before + beforeSize - primed, static_cast<uInt>(primed)) != Z_OK)
        return false;
    // The bound leaves out the flush marker; the loop grows the room should it still be short.
    out.resize(deflateBound(&stream, static_cast<uLong>(size)) + 16);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::size_t made = 0;
    // Until deflate leaves room: all input taken and flushed (for the last piece, the stream ended).
    do {
        if (made == out.size())
            out.resize(2 * made);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + made);
        stream.avail_out = static_cast<uInt>(out.size() - made);
        // Other results are no reason to stop: after an exactly filled buffer the extra round may
        // find nothing to do and report Z_BUF_ERROR.
        if (deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH) == Z_STREAM_ERROR)
            return false;
        made = out.size() - stream.avail_out;
    } while (stream.avail_out == 0);
    out.resize(made);
    return stream.avail_in == 0;
}

bool PieceDeflaters::deflatePiece(const unsigned char* before, std::size_t beforeSize, const unsigned char* data,
                                  std::size_t size, bool last, std::string& out) {
    std::unique_ptr<PieceDeflater> deflater;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!idle.empty()) {
            deflater = std::move(idle.back());
            idle.pop_back();
        }
    }
    if (!deflater)
        deflater = std::make_unique<PieceDeflater>(level);
    const bool ok = deflater->deflatePiece(before, beforeSize, data, size, last, out);
    const std::lock_guard<std::mutex> lock(mutex);
    idle.push_back(std::move(deflater));
    return ok;
}

} // namespace common
