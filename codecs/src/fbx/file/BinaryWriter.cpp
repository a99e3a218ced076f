// Binary 7.4 output: leaf records are sized in memory and written whole; a record with children
// gets its end offset patched through the stream's position once its children are out. Long
// arrays come compressed from PackedArrays. Offsets are 32-bit, so the file ends at 4 GiB.
#include "fbx/file/PackedArrays.h"
#include "fbx/file/Writer.h"

#include <cstring>
#include <limits>

namespace fbx {

namespace {

constexpr char MAGIC[] = "Kaydara FBX Binary  ";
// Three 4-byte numbers, for end offset, property count and property bytes, and one byte for the
// name length. The same number of zero bytes makes a null record.
constexpr std::size_t RECORD_HEADER = 13;
// The footer's id: the one that belongs to the file id and creation time written at the top.
constexpr std::uint8_t FOOTER_ID[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                        0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr std::uint8_t FOOTER_MAGIC[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                           0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

struct Failure {
    std::string what;
};

using Bytes = std::vector<std::uint8_t>;

// Appends the low bytes of v, lowest first: 7400 in 4 bytes is E8 1C 00 00. Higher bytes are
// dropped, which is also how a negative integer cast to unsigned gets its narrow two's complement
// form.
void put(Bytes& b, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void putDouble(Bytes& b, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    put(b, bits, 8);
}

// Keeps its own count of the stream position, which the offsets of leaf records are computed from,
// and one property buffer that all records share.
class BinaryWriter {
public:
    // The arrays are prepared from the document given here, so write must be called with the same
    // one.
    BinaryWriter(const Document& document, Stream& stream, const PieceRunner& runner)
        : stream(stream), packed(document, runner) {}

    void write(const Document& document) {
        // Starts from where the stream stands, so offsets count from the stream's beginning even
        // if something precedes the header.
        position = checked(stream.getPosition());
        Bytes header(MAGIC, MAGIC + 21);
        header.push_back(0x1a);
        header.push_back(0x00);
        put(header, document.version != 0 ? document.version : 7400, 4);
        send(header);
        for (const Record& r : document.records)
            writeRecord(r);
        // The null record that ends the top level.
        send(Bytes(RECORD_HEADER, 0));
        Bytes footer(FOOTER_ID, FOOTER_ID + 16);
        footer.insert(footer.end(), 4, 0);
        const std::uint64_t at = position + footer.size();
        // Pads to the next multiple of 16, and by a full 16 when already there: at = 100 gives 112
        // - 100 = 12, at = 96 gives 0 and so 16.
        std::uint64_t pad = ((at + 15) & ~std::uint64_t(15)) - at;
        if (pad == 0)
            pad = 16;
        footer.insert(footer.end(), pad, 0);
        put(footer, document.version != 0 ? document.version : 7400, 4);
        footer.insert(footer.end(), 120, 0);
        footer.insert(footer.end(), FOOTER_MAGIC, FOOTER_MAGIC + 16);
        send(footer);
    }

private:
    // Rejects offsets that are negative or do not fit the format, before they are cut down to 4
    // bytes.
    static std::uint64_t checked(std::int64_t offset) {
        if (offset < 0)
            throw Failure{"the stream reports no position"};
        if (static_cast<std::uint64_t>(offset) > MAX_BINARY_OFFSET)
            throw Failure{"file too large for FBX 7.4 binary"};
        return static_cast<std::uint64_t>(offset);
    }

    // All output passes through here, which keeps position in step with the stream. The size limit
    // is tested after the write, so a file that grows too large fails with its bytes already
    // written.
    void send(const Bytes& bytes) {
        if (bytes.empty())
            return;
        if (stream.write(bytes.data(), bytes.size()) != bytes.size() || stream.getError() != 0)
            throw Failure{"writing to the stream failed"};
        position += bytes.size();
        checked(static_cast<std::int64_t>(position));
    }

    void writeRecord(const Record& r) {
        // The header has a single byte for the name length.
        if (r.name.size() > 255)
            throw Failure{"record name longer than 255 bytes"};
        // The buffer is shared by the whole recursion. That works because a record's properties
        // are copied into head and sent before its children are written, which clear it again.
        properties.clear();
        for (const Property& p : r.properties)
            appendProperty(p);
        const std::uint64_t start = position;
        // A record with neither children nor properties also gets a null record after it.
        const bool sentinel = !r.children.empty() || r.properties.empty();
        const std::uint64_t leafEnd = start + RECORD_HEADER + r.name.size() + properties.size();
        Bytes head;
        head.reserve(RECORD_HEADER + r.name.size() + properties.size());
        // A leaf's end is known in advance: start 1000, a 4-byte name and 10 property bytes give
        // 1000 + 13 + 4 + 10 = 1027. Otherwise 0 holds the place until the children are out.
        put(head, sentinel ? 0 : checked(static_cast<std::int64_t>(leafEnd)), 4);
        put(head, r.properties.size(), 4);
        put(head, properties.size(), 4);
        head.push_back(static_cast<std::uint8_t>(r.name.size()));
        head.insert(head.end(), r.name.begin(), r.name.end());
        head.insert(head.end(), properties.begin(), properties.end());
        send(head);
        if (!sentinel)
            return;
        for (const Record& child : r.children)
            writeRecord(child);
        send(Bytes(RECORD_HEADER, 0));
        // Taken after the null record, so the end offset includes it.
        const std::uint64_t end = checked(stream.getPosition());
        // The end offset is the first field of the header, so the patch goes exactly at start.
        stream.setPosition(static_cast<std::int64_t>(start));
        Bytes offset;
        put(offset, end, 4);
        // send adds the 4 patched bytes to position and checks the sum, so position must follow
        // the jump back and be set to end again afterwards.
        position = start;
        send(offset);
        // Without the way back the next record would overwrite this one's content.
        stream.setPosition(static_cast<std::int64_t>(end));
        if (stream.getError() != 0)
            throw Failure{"positioning the stream failed"};
        position = end;
    }

    void appendProperty(const Property& p) {
        properties.push_back(static_cast<std::uint8_t>(p.type));
        switch (p.type) {
        case 'Y': put(properties, static_cast<std::uint64_t>(p.integer), 2); break;
        case 'C': properties.push_back(p.integer != 0 ? 1 : 0); break;
        case 'I': put(properties, static_cast<std::uint64_t>(p.integer), 4); break;
        case 'L': put(properties, static_cast<std::uint64_t>(p.integer), 8); break;
        case 'F': {
            const float f = static_cast<float>(p.number);
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            put(properties, bits, 4);
            break;
        }
        case 'D': putDouble(properties, p.number); break;
        case 'S':
        case 'R':
            if (p.text.size() > std::numeric_limits<std::uint32_t>::max())
                throw Failure{"string property longer than 4 GiB"};
            put(properties, p.text.size(), 4);
            properties.insert(properties.end(), p.text.begin(), p.text.end());
            break;
        // Everything that is not a single value goes to appendArray, which rejects the types that
        // are not arrays either.
        default: appendArray(p); break;
        }
    }

    void appendArray(const Property& p) {
        if (!p.isArray())
            throw Failure{std::string("unknown property type ") + p.type};
        const std::size_t count = p.type == 'd' || p.type == 'f' ? p.numbers.size() : p.integers.size();
        if (count > std::numeric_limits<std::uint32_t>::max())
            throw Failure{"array longer than 2^32 elements"};
        put(properties, count, 4);
        // Short arrays are stored raw, with encoding 0. Their byte length is known only after the
        // elements are appended, so its 4 bytes are reserved first and filled in afterwards.
        if (count < COMPRESSED_ARRAY_MIN) {
            put(properties, 0, 4);
            // An index and not a pointer, since the vector may move its storage while the elements
            // are appended.
            const std::size_t sizeAt = properties.size();
            put(properties, 0, 4);
            appendArrayElements(p, properties);
            const std::size_t size = properties.size() - sizeAt - 4;
            for (int i = 0; i < 4; ++i)
                properties[sizeAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
            return;
        }
        // next() is not told which array it is for; results and arrays are matched by order alone.
        // It must be called once for each long array that was not packed ahead, in the order the
        // records are written.
        const PackedArrays::Packed zipped =
            isPackedAhead(p) ? PackedArrays::Packed{p.packed->bytes.get(), p.packed->size, p.packed->ok}
                             : packed.next();
        if (!zipped.ok)
            throw Failure{"compressing an array failed"};
        put(properties, 1, 4);
        put(properties, zipped.size, 4);
        properties.insert(properties.end(), zipped.data, zipped.data + zipped.size);
    }

    Stream& stream;
    PackedArrays packed;
    std::uint64_t position = 0;
    Bytes properties;
};

} // namespace

// On failure the stream keeps what was written so far, possibly with end offsets still 0.
bool writeBinaryDocument(const Document& document, Stream& stream, std::string& reason, const PieceRunner& pieces) {
    try {
        BinaryWriter(document, stream, pieces).write(document);
        return true;
    } catch (const Failure& f) {
        reason = f.what;
        return false;
    }
}

} // namespace fbx
