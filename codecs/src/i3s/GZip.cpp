/*
 * Compresses bytes into a gzip stream in memory: write feeds zlib, full output buffers are drained
 * into a growing vector, and finish flushes the rest and hands the vector over. Writes may be
 * repeated, but finish comes once, after the last of them.
 */
#include "i3s/Writer.h"

#include <zlib.h>

#include <climits>
#include <stdexcept>

namespace i3s {

namespace {

constexpr std::size_t BUFFER = 0x20000;

} // namespace

GzipSink::GzipSink() : stream(new z_stream{}), buffer(BUFFER) {
    auto& z = *static_cast<z_stream*>(stream);
    // Window bits of 31 are 15 plus 16, which asks zlib for a gzip wrapper.
    if (deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        // The destructor does not run when the constructor throws, so the stream is freed here.
        delete &z;
        throw std::runtime_error("Error initialising gzip compression");
    }
    z.next_out = buffer.data();
    z.avail_out = BUFFER;
}

GzipSink::~GzipSink() {
    auto* z = static_cast<z_stream*>(stream);
    deflateEnd(z);
    delete z;
}

void GzipSink::drain() {
    auto& z = *static_cast<z_stream*>(stream);
    // Appends the whole buffer, so it is called only when avail_out is 0.
    out.insert(out.end(), buffer.begin(), buffer.end());
    z.next_out = buffer.data();
    z.avail_out = BUFFER;
}

void GzipSink::write(const std::uint8_t* data, std::size_t size) {
    auto& z = *static_cast<z_stream*>(stream);
    // Inputs past 32 bits are fed to zlib in pieces.
    while (size > 0) {
        const uInt piece = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = piece;
        while (z.avail_in > 0) {
            deflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0)
                drain();
        }
        data += piece;
        size -= piece;
    }
}

std::vector<std::uint8_t> GzipSink::finish() {
    auto& z = *static_cast<z_stream*>(stream);
    int result = Z_OK;
    // Z_OK here means more output is pending; the loop ends at Z_STREAM_END.
    while ((result = deflate(&z, Z_FINISH)) == Z_OK)
        if (z.avail_out == 0)
            drain();
    // The last buffer is usually partly filled: avail_out of 131000 leaves 72 bytes to append.
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(BUFFER - z.avail_out));
    return std::move(out);
}

void gzipCompress(const std::uint8_t* data, std::uint64_t size, std::vector<std::uint8_t>& out) {
    GzipSink sink;
    sink.write(data, static_cast<std::size_t>(size));
    out = sink.finish();
}

} // namespace i3s
