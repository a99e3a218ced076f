#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace common::mpr {

// Little-endian reads of one shape buffer record that never run past the stream: its length is
// taken once, the stream is checked after every read, and every count is checked against the
// bytes left before anything is allocated. Failures throw std::runtime_error
// "malformed shape buffer: " + what failed.
class RecordReader {
public:
    // Positions count from the stream's current position, which is byte 0 of the record.
    explicit RecordReader(std::istream& stream);

    std::int32_t readInt32(const char* what);
    std::uint32_t readUInt32(const char* what);
    std::uint16_t readUInt16(const char* what);
    std::uint8_t readUInt8(const char* what);
    double readFloat64(const char* what);
    // Appends count values; the count is checked first.
    void readInt32s(std::vector<std::int32_t>& out, std::int64_t count, const char* what);
    void readFloat64s(std::vector<double>& out, std::int64_t count, const char* what);
    void readFloat32s(std::vector<float>& out, std::int64_t count, const char* what);
    void readBytes(std::uint8_t* out, std::uint64_t count, const char* what);
    void skip(std::uint64_t count, const char* what);
    // The first byte without consuming it; -1 at the end.
    int peek();

    // Throws unless count is not negative and count x elementSize bytes remain.
    void requireCount(std::int64_t count, std::uint64_t elementSize, const char* what) const;
    void seek(std::uint64_t position, const char* what);

    std::uint64_t position() const { return at; }
    std::uint64_t length() const { return total; }
    std::uint64_t remaining() const { return total - at; }

    [[noreturn]] static void fail(const std::string& what);

private:
    void readRaw(void* out, std::size_t size, const char* what);
    template <typename T> T readValue(const char* what);

    std::istream& in;
    std::streamoff origin = 0;
    std::uint64_t total = 0;
    std::uint64_t at = 0;
};

} // namespace common::mpr
