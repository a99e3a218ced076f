#include "i3s/Writer.h"

#include <zlib.h>

#include <climits>
#include <stdexcept>

namespace i3s {

void gzipCompress(const std::uint8_t* data, std::uint64_t size, std::vector<std::uint8_t>& out) {
    constexpr std::size_t BUFFER = 0x20000;
    out.clear();
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("Error initialising gzip compression");
    std::vector<std::uint8_t> buffer(BUFFER);
    z.next_out = buffer.data();
    z.avail_out = BUFFER;
    auto flushBuffer = [&] {
        out.insert(out.end(), buffer.begin(), buffer.end());
        z.next_out = buffer.data();
        z.avail_out = BUFFER;
    };
    std::uint64_t remaining = size;
    const std::uint8_t* next = data;
    while (remaining > 0) {
        const uInt piece = remaining > UINT_MAX ? UINT_MAX : static_cast<uInt>(remaining);
        z.next_in = const_cast<Bytef*>(next);
        z.avail_in = piece;
        while (z.avail_in > 0) {
            deflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0)
                flushBuffer();
        }
        next += piece;
        remaining -= piece;
    }
    int result = Z_OK;
    while ((result = deflate(&z, Z_FINISH)) == Z_OK)
        if (z.avail_out == 0)
            flushBuffer();
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(BUFFER - z.avail_out));
    deflateEnd(&z);
}

} // namespace i3s
