/*
 * Measures a stream once, then serves typed values, arrays and jumps from it while a running
 * position tells how many bytes are left. Scalar, array and byte reads all end in readRaw, which
 * compares the request with the remaining bytes before touching the stream and advances the
 * position only after a complete read. The array reads pass requireCount first, so a corrupt count
 * is refused before the vector grows.
 */
#include "shapebuffer/RecordReader.h"

#include "common/DecodeLimits.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace common::mpr {

static_assert(std::endian::native == std::endian::little, "shape buffers are read by copying little-endian bytes");

// The stream must be seekable, since the length comes from a jump to its end; afterwards it stands
// at origin again, matching position 0.
RecordReader::RecordReader(std::istream& stream) : in(stream) {
    origin = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (origin < 0 || end < origin || in.fail())
        fail("stream length unknown");
    total = static_cast<std::uint64_t>(end - origin);
    if (total > MAX_SHAPEBUFFER_RECORD_BYTES)
        fail("record of " + std::to_string(total) + " bytes passes the limit of " +
             std::to_string(MAX_SHAPEBUFFER_RECORD_BYTES) + " bytes");
    in.seekg(origin, std::ios::beg);
    if (in.fail())
        fail("stream cannot be rewound");
}

void RecordReader::fail(const std::string& what) {
    throw std::runtime_error("malformed shape buffer: " + what);
}

// A failed read throws before the position moves, so at never passes total and remaining() cannot
// wrap around.
void RecordReader::readRaw(void* out, std::size_t size, const char* what) {
    if (size > remaining())
        fail(std::string(what) + " runs past the end of the data");
    in.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    if (static_cast<std::size_t>(in.gcount()) != size || in.fail())
        fail(std::string("could not read ") + what);
    at += size;
}

template <typename T> T RecordReader::readValue(const char* what) {
    T v{};
    readRaw(&v, sizeof(T), what);
    return v;
}

std::int32_t RecordReader::readInt32(const char* what) {
    return readValue<std::int32_t>(what);
}
std::uint32_t RecordReader::readUInt32(const char* what) {
    return readValue<std::uint32_t>(what);
}
std::uint16_t RecordReader::readUInt16(const char* what) {
    return readValue<std::uint16_t>(what);
}
std::uint8_t RecordReader::readUInt8(const char* what) {
    return readValue<std::uint8_t>(what);
}
double RecordReader::readFloat64(const char* what) {
    return readValue<double>(what);
}

// Dividing the remaining bytes instead of multiplying the count avoids overflow: with 20 bytes
// left and 8-byte elements, 20 / 8 gives 2, so a count of 3 is refused.
void RecordReader::requireCount(std::int64_t count, std::uint64_t elementSize, const char* what) const {
    if (count < 0)
        fail(std::string(what) + " is negative");
    if (elementSize != 0 && static_cast<std::uint64_t>(count) > remaining() / elementSize)
        fail(std::string(what) + " exceeds the data");
}

// Values already in out stay in front of the new ones, and a count of zero adds nothing.
void RecordReader::readInt32s(std::vector<std::int32_t>& out, std::int64_t count, const char* what) {
    requireCount(count, 4, what);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(count));
    readRaw(out.data() + start, static_cast<std::size_t>(count) * 4, what);
}

void RecordReader::readFloat64s(std::vector<double>& out, std::int64_t count, const char* what) {
    requireCount(count, 8, what);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(count));
    readRaw(out.data() + start, static_cast<std::size_t>(count) * 8, what);
}

void RecordReader::readFloat32s(std::vector<float>& out, std::int64_t count, const char* what) {
    requireCount(count, 4, what);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(count));
    readRaw(out.data() + start, static_cast<std::size_t>(count) * 4, what);
}

void RecordReader::readBytes(std::uint8_t* out, std::uint64_t count, const char* what) {
    readRaw(out, static_cast<std::size_t>(count), what);
}

void RecordReader::skip(std::uint64_t count, const char* what) {
    if (count > remaining())
        fail(std::string(what) + " runs past the end of the data");
    seek(at + count, what);
}

// Moves either way; a position equal to the length is accepted and leaves nothing to read.
void RecordReader::seek(std::uint64_t position, const char* what) {
    if (position > total)
        fail(std::string(what) + " lies past the end of the data");
    // Error flags left by an earlier read would make seekg fail, so they are cleared first.
    in.clear();
    in.seekg(origin + static_cast<std::streamoff>(position), std::ios::beg);
    if (in.fail())
        fail(std::string("could not seek to ") + what);
    at = position;
}

int RecordReader::peek() {
    if (remaining() == 0)
        return -1;
    const int c = in.peek();
    return c == std::char_traits<char>::eof() ? -1 : c;
}

} // namespace common::mpr
