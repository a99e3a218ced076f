// Binary FBX 7.x: a 27-byte header (magic text, 0x1A 0x00, the version), then nested records,
// each with its end offset, property count and byte length, name and properties. Every size in
// the file is checked against the bytes that hold it before it is used.
#include "fbx/file/Records.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace fbx {

namespace {

// The magic text: two blanks and a NUL end it.
constexpr char MAGIC[] = "Kaydara FBX Binary  ";
constexpr std::size_t MAGIC_SIZE = 21; // with the NUL
// Magic, two fixed bytes and a four-byte version: 21 + 2 + 4 = 27, which is also where the first
// record starts.
constexpr std::size_t HEADER_SIZE = MAGIC_SIZE + 2 + 4;
// Deflate never expands data by more than this ratio.
constexpr std::uint64_t MAX_INFLATE_RATIO = 1032;
// Every array element is held in 8 bytes, whatever its size in the file.
constexpr std::uint64_t HELD_ELEMENT_BYTES = 8;
// Compressed arrays are inflated through a window of this many bytes, a multiple of every
// element size, so that only the decoded array is held whole.
constexpr std::uint64_t INFLATE_WINDOW_BYTES = 1 << 16;

// The offset is the place in the file that the final message names.
struct Failure {
    std::string what;
    std::uint64_t offset;
};

// Walks the records by recursion over a buffer it only borrows. One position is passed by
// reference through all parse methods, and each level gets a limit no larger than its parent's, so
// nested data cannot reach outside the record that holds it.
class BinaryParser {
public:
    // From version 7500 on the three numbers in a record header take 8 bytes each instead of 4.
    BinaryParser(const std::uint8_t* data, std::size_t size, std::uint32_t version, const ArrayCaps& caps)
        : data(data), size(size), wide(version >= 7500), caps(caps) {}

    void parseTop(std::vector<Record>& records) {
        std::uint64_t pos = HEADER_SIZE;
        while (pos < size) {
            // Too few bytes for even a null record are treated as the end of the records, not as
            // an error.
            if (size - pos < headerSize())
                break; // the footer
            Record record;
            if (!parseRecord(pos, size, record, 1))
                break; // the null record that ends the top level
            records.push_back(std::move(record));
        }
    }

private:
    // Three numbers and the one-byte name length: 3 * 8 + 1 = 25 or 3 * 4 + 1 = 13.
    std::uint64_t headerSize() const { return wide ? 25 : 13; }

    [[noreturn]] static void fail(const std::string& what, std::uint64_t offset) { throw Failure{what, offset}; }

    // Checks that count bytes from pos lie within limit. The comparison subtracts instead of
    // adding: pos + count could wrap around for a huge count, while limit - pos cannot once pos >
    // limit has been ruled out.
    void need(std::uint64_t pos, std::uint64_t count, std::uint64_t limit, const char* what) const {
        if (pos > limit || count > limit - pos)
            fail(std::string(what) + " runs past its end", pos);
    }

    // Little-endian, built from the highest byte down: the bytes 10 27 (hex) give 0x27, then
    // 0x2710, which is 10000. It checks nothing itself, so callers call need first.
    std::uint64_t readUnsigned(std::uint64_t pos, int bytes) const {
        std::uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | data[pos + static_cast<std::uint64_t>(i)];
        return value;
    }

    // One record starting at pos that must end within limit; false for the null record.
    bool parseRecord(std::uint64_t& pos, std::uint64_t limit, Record& record, std::size_t depth) {
        // The nesting depth comes from the file, and each level is a call on the stack; the limit
        // keeps a deeply nested file from exhausting it.
        if (depth > MAX_RECORD_DEPTH)
            fail("records nested deeper than " + std::to_string(MAX_RECORD_DEPTH) + " levels", pos);
        const std::uint64_t start = pos;
        const std::uint64_t field = wide ? 8 : 4;
        need(pos, headerSize(), limit, "record header");
        const std::uint64_t end = readUnsigned(pos, static_cast<int>(field));
        const std::uint64_t propertyCount = readUnsigned(pos + field, static_cast<int>(field));
        const std::uint64_t propertyBytes = readUnsigned(pos + 2 * field, static_cast<int>(field));
        const std::uint64_t nameLength = data[pos + 3 * field];
        pos += headerSize();
        // By now pos is already past the null record, so the caller that gets false goes on right
        // behind it.
        if (end == 0 && propertyCount == 0 && propertyBytes == 0 && nameLength == 0)
            return false;

        need(pos, nameLength, limit, "record name");
        record.name.assign(reinterpret_cast<const char*>(data + pos), nameLength);
        pos += nameLength;
        need(pos, propertyBytes, limit, "record properties");
        const std::uint64_t propertiesEnd = pos + propertyBytes;
        // The end offset counts from the start of the file. It must leave room for the properties
        // and stay within the parent, because it becomes the limit for the children below.
        if (end < propertiesEnd || end > limit)
            fail("record end offset " + std::to_string(end) + " outside its record", start);
        // Each property takes at least its type byte.
        if (propertyCount > propertyBytes)
            fail("property count " + std::to_string(propertyCount) + " beyond the property bytes", start);
        // The check above bounds this reservation by bytes that are really there, not by a number
        // the file merely claims.
        record.properties.reserve(propertyCount);
        for (std::uint64_t i = 0; i < propertyCount; ++i)
            record.properties.push_back(parseProperty(pos, propertiesEnd));
        // parseProperty cannot pass propertiesEnd, so this catches the other case: fewer
        // properties than the declared bytes hold.
        if (pos != propertiesEnd)
            fail("properties do not fill their declared bytes", pos);

        // A leaf whose end is the end of its properties skips the loop. Otherwise children follow
        // until their end offset is reached or a null record stops them.
        while (pos < end) {
            Record child;
            if (!parseRecord(pos, end, child, depth + 1))
                break;
            record.children.push_back(std::move(child));
        }
        // Fails when a null record comes before the declared end, which would leave bytes that
        // belong to no record.
        if (pos != end)
            fail("children do not end at their record's end offset", pos);
        return true;
    }

    // Reads the type byte and then the value it calls for, leaving pos on the next property. Whole
    // numbers and booleans share the integer field, floating-point values the number field,
    // strings and raw bytes the text field.
    Property parseProperty(std::uint64_t& pos, std::uint64_t limit) {
        need(pos, 1, limit, "property type");
        Property p;
        p.type = static_cast<char>(data[pos]);
        // Keeps the offset of the type byte for the error message while pos moves on to the value.
        const std::uint64_t at = pos++;
        // Checks, reads and steps over one fixed-size value, so no case can read before its bytes
        // are known to be there.
        auto scalar = [&](int bytes) {
            need(pos, static_cast<std::uint64_t>(bytes), limit, "property value");
            const std::uint64_t raw = readUnsigned(pos, bytes);
            pos += static_cast<std::uint64_t>(bytes);
            return raw;
        };
        switch (p.type) {
        // The cast to the narrow signed type restores the sign before widening: the bytes FF FF
        // are read as 65535 and become -1.
        case 'Y': p.integer = static_cast<std::int16_t>(scalar(2)); break;
        case 'C': p.integer = scalar(1) != 0 ? 1 : 0; break;
        case 'I': p.integer = static_cast<std::int32_t>(scalar(4)); break;
        case 'L': p.integer = static_cast<std::int64_t>(scalar(8)); break;
        case 'F': {
            const auto bits = static_cast<std::uint32_t>(scalar(4));
            float f;
            // Copies the bit pattern; a plain conversion would turn the bits' integer value into a
            // float.
            std::memcpy(&f, &bits, sizeof f);
            p.number = f;
            break;
        }
        case 'D': {
            const std::uint64_t bits = scalar(8);
            std::memcpy(&p.number, &bits, sizeof p.number);
            break;
        }
        case 'S':
        case 'R': {
            const std::uint64_t length = scalar(4);
            // The length is checked before the text is assigned, so a false length fails instead
            // of causing a huge allocation. The text may contain NULs.
            need(pos, length, limit, "string property");
            p.text.assign(reinterpret_cast<const char*>(data + pos), length);
            pos += length;
            break;
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b': parseArray(p, pos, limit); break;
        default: fail("unknown property type code " + std::to_string(static_cast<unsigned char>(p.type)), at);
        }
        return p;
    }

    // The header holds count, encoding and byte length, 4 bytes each. The order matters: the sizes
    // are checked against each other, then against the caps, and only then is the array resized
    // and filled.
    void parseArray(Property& p, std::uint64_t& pos, std::uint64_t limit) {
        // The type byte has been consumed already, so this steps back to it for the error
        // messages.
        const std::uint64_t at = pos - 1;
        need(pos, 12, limit, "array header");
        const std::uint64_t count = readUnsigned(pos, 4);
        const std::uint64_t encoding = readUnsigned(pos + 4, 4);
        const std::uint64_t byteLength = readUnsigned(pos + 8, 4);
        pos += 12;
        need(pos, byteLength, limit, "array data");
        const std::uint64_t element = p.type == 'b' ? 1 : (p.type == 'f' || p.type == 'i') ? 4 : 8;
        const std::uint64_t expanded = count * element; // count < 2^32, element <= 8: no overflow
        if (encoding == 0) {
            if (byteLength != expanded)
                fail("raw array of " + std::to_string(count) + " elements in " + std::to_string(byteLength) + " bytes",
                     at);
        } else if (encoding == 1) {
            // Refuses impossible claims before allocating: 10 compressed bytes can give at most
            // 10320, so 2000 doubles, 16000 bytes, cannot come from them. The byte length is below
            // 2^32, so the product does not overflow.
            if (expanded > MAX_INFLATE_RATIO * byteLength)
                fail("compressed array of " + std::to_string(count) + " elements in " + std::to_string(byteLength) +
                         " bytes",
                     at);
        } else {
            fail("unknown array encoding " + std::to_string(encoding), at);
        }
        holdArray(count, at);
        if (p.type == 'f' || p.type == 'd')
            p.numbers.resize(count);
        else
            p.integers.resize(count);
        // An empty compressed array is accepted without inflating anything; its bytes are only
        // stepped over below. inflateInto is therefore never called with a size of zero.
        if (encoding == 0)
            storeElements(p, element, data + pos, 0, count);
        else if (expanded > 0 && !inflateInto(p, element, data + pos, byteLength, expanded))
            fail("compressed array does not inflate to its " + std::to_string(expanded) + " bytes", at);
        pos += byteLength;
    }

    // Counts the array against the caps before anything of it is allocated.
    void holdArray(std::uint64_t count, std::uint64_t at) {
        // A type 'b' array is charged for its size in memory, not in the file: 1000 elements count
        // as 8000 bytes.
        const std::uint64_t bytes = count * HELD_ELEMENT_BYTES; // count < 2^32: no overflow
        if (bytes > caps.perArray)
            fail("array of " + std::to_string(count) + " elements exceeds the limit of " +
                     std::to_string(caps.perArray) + " bytes per array",
                 at);
        // heldArrayBytes grows only after this check passes, so it never exceeds perFile and the
        // subtraction cannot wrap.
        if (bytes > caps.perFile - heldArrayBytes)
            fail("arrays exceed the limit of " + std::to_string(caps.perFile) + " bytes per file", at);
        heldArrayBytes += bytes;
    }

    // Elements first .. first + n of the array from their little-endian bytes.
    static void storeElements(Property& p, std::uint64_t element, const std::uint8_t* bytes, std::uint64_t first,
                              std::uint64_t n) {
        // Here i counts within the bytes given and first + i within the whole array, so the same
        // code serves a raw array in one call and an inflated one window by window. The array must
        // have been resized before.
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint64_t v = 0;
            for (int b = static_cast<int>(element) - 1; b >= 0; --b)
                v = v << 8 | bytes[i * element + static_cast<std::uint64_t>(b)];
            const std::uint64_t at = first + i;
            if (p.type == 'f') {
                float f;
                const auto bits = static_cast<std::uint32_t>(v);
                std::memcpy(&f, &bits, sizeof f);
                p.numbers[at] = f;
            } else if (p.type == 'd') {
                std::memcpy(&p.numbers[at], &v, sizeof(double));
            } else {
                // The 4-byte type passes through int32_t to regain its sign; type 'b' is reduced
                // to 0 or 1.
                p.integers[at] = p.type == 'i'   ? static_cast<std::int32_t>(v)
                                 : p.type == 'b' ? (v != 0 ? 1 : 0)
                                                 : static_cast<std::int64_t>(v);
            }
        }
    }

    // Inflates exactly expanded bytes, the stream's end among them, a window at a time into the
    // array's elements.
    static bool inflateInto(Property& p, std::uint64_t element, const std::uint8_t* in, std::uint64_t inLength,
                            std::uint64_t expanded) {
        // zlib counts its input in uInt, so a longer input would be cut off by the cast below.
        if (inLength > std::numeric_limits<uInt>::max())
            return false;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return false;
        // zlib's input pointer may be declared without const, but inflate only reads through it.
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = static_cast<uInt>(inLength);
        std::vector<std::uint8_t> window(static_cast<std::size_t>(std::min(INFLATE_WINDOW_BYTES, expanded)));
        int result = Z_OK;
        std::uint64_t produced = 0;
        while (produced < expanded && result == Z_OK) {
            // Each piece holds whole elements, since both the window and the total are multiples
            // of the element size. 20000 doubles, 160000 bytes, go through as 65536, 65536 and
            // 28928 bytes, or 8192, 8192 and 3616 elements.
            const auto want = static_cast<uInt>(std::min<std::uint64_t>(window.size(), expanded - produced));
            z.next_out = window.data();
            z.avail_out = want;
            // One call may return before the window is full. The loop ends when it is full, when
            // the stream ends or when inflate reports an error, which includes running out of
            // input.
            while (z.avail_out > 0 && result == Z_OK)
                result = ::inflate(&z, Z_NO_FLUSH);
            // A partly filled window is not stored; produced stays below expanded and the result
            // is false.
            if (z.avail_out > 0)
                break;
            storeElements(p, element, window.data(), produced / element, want / element);
            produced += want;
        }
        // The stream must end right after the expanded bytes: one more byte of room stays free.
        if (produced == expanded && result == Z_OK) {
            // inflate can deliver the last data byte before it has read the end of the stream and
            // its checksum, so one more call is needed to reach Z_STREAM_END. If that call fills
            // the spare byte, the stream holds more data than declared.
            std::uint8_t spare = 0;
            z.next_out = &spare;
            z.avail_out = 1;
            result = ::inflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0)
                result = Z_DATA_ERROR;
        }
        inflateEnd(&z);
        return produced == expanded && result == Z_STREAM_END;
    }

    // Borrowed: the caller's buffer must outlive the parser. Names, strings and arrays are copied
    // out into the records.
    const std::uint8_t* data;
    std::uint64_t size;
    bool wide;
    ArrayCaps caps;
    // Total for all arrays read so far, at 8 bytes an element; checked and raised by holdArray.
    std::uint64_t heldArrayBytes = 0;
};

} // namespace

bool hasBinaryMagic(const std::uint8_t* data, std::size_t size) {
    // The size is tested first so that memcmp never reads past a short buffer.
    return size >= MAGIC_SIZE && std::memcmp(data, MAGIC, MAGIC_SIZE) == 0;
}

bool readBinaryDocument(const std::uint8_t* data, std::size_t size, Document& out, std::string& reason,
                        const ArrayCaps& caps) {
    if (!hasBinaryMagic(data, size)) {
        reason = "not an FBX file";
        return false;
    }
    if (size < HEADER_SIZE) {
        reason = "FBX: header runs past its end at offset " + std::to_string(MAGIC_SIZE);
        return false;
    }
    // Little-endian at offset 23, behind the magic and two bytes: E8 1C 00 00 gives 0x1CE8, which
    // is 7400.
    const std::uint32_t version = static_cast<std::uint32_t>(data[23]) | static_cast<std::uint32_t>(data[24]) << 8 |
                                  static_cast<std::uint32_t>(data[25]) << 16 |
                                  static_cast<std::uint32_t>(data[26]) << 24;
    if (version < 7000 || version >= 8000) {
        reason = "unsupported FBX version " + std::to_string(version);
        return false;
    }
    // Filled apart from the result, so that out keeps its old content when parsing fails halfway.
    Document document;
    document.binary = true;
    document.version = version;
    try {
        BinaryParser(data, size, version, caps).parseTop(document.records);
    } catch (const Failure& f) {
        reason = "FBX: " + f.what + " at offset " + std::to_string(f.offset);
        return false;
    }
    out = std::move(document);
    return true;
}

} // namespace fbx
