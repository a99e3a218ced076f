#include "vistel/VistelEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>

// Raw deflate between a gzip header and trailer of our own. Deflate's output does not depend on
// how its input is cut into writes, so a document compressed as it is made gives the bytes of the
// whole text compressed at once.
struct VistelDocumentSink::Gzip {
    explicit Gzip(std::string& out) : out(out) {
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("Vistel: cannot start the gzip compression");
        // No file name, no comment, a zero time stamp, no extra flags, OS 255: the same text
        // always gives the same bytes.
        out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
        buffer.resize(BUFFER);
    }
    ~Gzip() { deflateEnd(&stream); }
    Gzip(const Gzip&) = delete;
    Gzip& operator=(const Gzip&) = delete;

    void write(const char* data, std::size_t size) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
        length += size;
        while (size > 0) {
            const auto piece = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
            deflateInto(reinterpret_cast<const Bytef*>(data), piece, Z_NO_FLUSH);
            data += piece;
            size -= piece;
        }
    }

    void finish() {
        deflateInto(nullptr, 0, Z_FINISH);
        // The CRC-32 and the length modulo 2^32, least significant byte first.
        for (const std::uint64_t word : {std::uint64_t{crc}, length})
            for (int b = 0; b < 4; ++b)
                out.push_back(static_cast<char>((word >> (8 * b)) & 0xFFu));
    }

private:
    static constexpr std::size_t BUFFER = 1u << 18;

    void deflateInto(const Bytef* data, uInt size, int flush) {
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = size;
        // Until deflate leaves room in the buffer: all input taken (and for Z_FINISH, all output made).
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            if (deflate(&stream, flush) == Z_STREAM_ERROR)
                throw std::runtime_error("Vistel: gzip compression failed");
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }

    std::string& out;
    z_stream stream{};
    std::string buffer;
    uLong crc = crc32_z(0, nullptr, 0);
    std::uint64_t length = 0;
};

VistelDocumentSink::VistelDocumentSink(bool compress) : gzip(compress ? std::make_unique<Gzip>(bytes) : nullptr) {}

VistelDocumentSink::~VistelDocumentSink() = default;

void VistelDocumentSink::write(const char* data, std::size_t size) {
    if (gzip)
        gzip->write(data, size);
    else
        bytes.append(data, size);
}

std::string VistelDocumentSink::finish() {
    if (gzip) {
        gzip->finish();
        gzip.reset();
    }
    return std::move(bytes);
}

std::string gzipCompress(const std::string& text) {
    VistelDocumentSink sink(true);
    sink.write(text.data(), text.size());
    return sink.finish();
}
