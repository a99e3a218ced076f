/*
 * Compresses the long arrays of a document for the binary writer, and converts array elements to
 * their file bytes. The constructor walks the records and notes the arrays that need a stream;
 * next then hands the streams out one by one, packing a new batch when the last one is used up. A
 * separate route, packAhead, compresses an array before it is part of a document, and
 * isPackedAhead decides whether that stream still fits the property, in which case the walk passes
 * it over. Callers of next must ask in the same order as the walk, because nothing in the result
 * says which array it belongs to.
 */
#include "fbx/file/PackedArrays.h"

#include "fbx/file/ArrayPacking.h"
#include "fbx/file/Writer.h"


#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fbx {

namespace {

// What one batch may hold: its arrays' element bytes together, and their number. A mesh's
// arrays belong in one batch, so that they are compressed side by side; a batch holds only the
// compressed bytes, and a running piece its own piece's bytes.
constexpr std::size_t BATCH_BYTES = std::size_t(64) << 20;
constexpr std::size_t BATCH_ARRAYS = 256;

constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;

// Floating-point elements of both widths are kept in numbers, and every other type in integers.
std::size_t elementCount(const Property& p) {
    return p.type == 'd' || p.type == 'f' ? p.numbers.size() : p.integers.size();
}

std::size_t elementBytes(const Property& p) {
    return elementCount(p) * arrayElementWidth(p.type);
}

// Shifting takes the lowest byte first whatever the host's byte order: the 32-bit value 0x01020304
// is written as 04 03 02 01.
template <typename T> void putLittle(std::uint8_t* at, T v) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
}

} // namespace

std::size_t arrayElementWidth(char type) {
    switch (type) {
    case 'd':
    case 'l': return 8;
    case 'f':
    case 'i': return 4;
    default: return 1;
    }
}

void appendArrayElements(const Property& p, std::vector<std::uint8_t>& out) {
    appendArrayElements(p, 0, elementCount(p), out);
}

void appendArrayElements(const Property& p, std::size_t first, std::size_t count, std::vector<std::uint8_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + count * arrayElementWidth(p.type));
    std::uint8_t* to = out.data() + at;
    switch (p.type) {
    case 'd':
        // On a little-endian host the doubles already have the file's layout and are copied in one
        // go. The count test keeps memcpy away from the null pointer an empty vector may give.
        if constexpr (LITTLE_ENDIAN_HOST) {
            if (count > 0)
                std::memcpy(to, p.numbers.data() + first, 8 * count);
        } else {
            for (std::size_t i = 0; i < count; ++i)
                putLittle(to + 8 * i, std::bit_cast<std::uint64_t>(p.numbers[first + i]));
        }
        break;
    case 'f':
        for (std::size_t i = 0; i < count; ++i)
            putLittle(to + 4 * i, std::bit_cast<std::uint32_t>(static_cast<float>(p.numbers[first + i])));
        break;
    case 'l':
        for (std::size_t i = 0; i < count; ++i)
            putLittle(to + 8 * i, static_cast<std::uint64_t>(p.integers[first + i]));
        break;
    case 'i':
        for (std::size_t i = 0; i < count; ++i)
            putLittle(to + 4 * i, static_cast<std::uint32_t>(p.integers[first + i]));
        break;
    default:
        for (std::size_t i = 0; i < count; ++i)
            to[i] = static_cast<std::uint8_t>(p.integers[first + i]);
        break;
    }
}

void PackedBytes::Free::operator()(std::uint8_t* bytes) const {
    // The bytes must come from malloc or its relatives, not from new.
    std::free(bytes);
}

namespace {

template <typename T>
std::shared_ptr<const PackedBytes> packValuesAhead(ArrayPacking& packing, const std::vector<T>& values) {
    // The values' own memory is passed on as the element bytes, which holds only on a
    // little-endian host. Null leaves isPackedAhead false, so such an array is treated like one
    // that was never packed.
    if (!LITTLE_ENDIAN_HOST || values.size() < COMPRESSED_ARRAY_MIN ||
        values.size() > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    auto packed = std::make_shared<PackedBytes>();
    packing.add(reinterpret_cast<const std::uint8_t*>(values.data()), sizeof(T) * values.size(), *packed);
    // The count is kept so that isPackedAhead can compare it with the property's array later.
    packed->elements = values.size();
    return packed;
}

} // namespace

std::shared_ptr<const PackedBytes> packAhead(ArrayPacking& packing, const std::vector<double>& values) {
    return packValuesAhead(packing, values);
}

// An 'i' array's element bytes are its values' low 32 bits, which an int32's own bytes are.
std::shared_ptr<const PackedBytes> packAhead(ArrayPacking& packing, const std::vector<std::int32_t>& values) {
    return packValuesAhead(packing, values);
}

bool isPackedAhead(const Property& p) {
    // Only 'd' and 'i' match the element widths packAhead works with. The count catches an array
    // that has changed length, but not one whose values were edited in place, so packed has to be
    // reset after such an edit.
    return p.packed != nullptr && (p.type == 'd' || p.type == 'i') && p.packed->elements == elementCount(p);
}

// Only pointers to the properties and a reference to the runner are kept. Both arguments must
// outlive this object, and the records must not be moved or changed meanwhile.
PackedArrays::PackedArrays(const Document& document, const PieceRunner& runner) : runner(runner) {
    for (const Record& r : document.records)
        collect(r);
}

// The writer's walk: a record's properties, then its children. Our own trees are a few levels
// deep.
void PackedArrays::collect(const Record& record) {
    for (const Property& p : record.properties) {
        const std::size_t count = p.isArray() ? elementCount(p) : 0;
        // The writer refuses longer arrays before it asks for their bytes.
        if (count >= COMPRESSED_ARRAY_MIN && count <= std::numeric_limits<std::uint32_t>::max() && !isPackedAhead(p))
            arrays.push_back(&p);
    }
    for (const Record& child : record.children)
        collect(child);
}

PackedArrays::Packed PackedArrays::next() {
    if (taken == batch.size())
        packBatch();
    // Still nothing to hand out after packing means that all arrays are done. The empty result has
    // ok false, just like a failed compression.
    if (taken == batch.size())
        return {};
    Slot& slot = batch[taken++];
    return {slot.bytes.get(), slot.size, slot.ok};
}

void PackedArrays::packBatch() {
    const std::size_t first = packedUpTo;
    std::size_t end = first;
    std::size_t bytes = 0;
    while (end < arrays.size() && end - first < BATCH_ARRAYS &&
           (end == first || bytes + elementBytes(*arrays[end]) <= BATCH_BYTES))
        bytes += elementBytes(*arrays[end++]);
    // This ends the life of the streams handed out before. The batch gets its full size now
    // because packing is given references to its slots, which a later resize could move.
    batch.clear();
    batch.resize(end - first);
    taken = 0;
    packedUpTo = end;
    ArrayPacking packing;
    for (std::size_t k = 0; k < batch.size(); ++k) {
        const Property& p = *arrays[first + k];
        // For 'd' and 'l' on a little-endian host the stored values are already the element bytes.
        // The other types are stored wider than they are written, so they go in as properties.
        if (LITTLE_ENDIAN_HOST && p.type == 'd')
            packing.add(reinterpret_cast<const std::uint8_t*>(p.numbers.data()), 8 * p.numbers.size(), batch[k]);
        else if (LITTLE_ENDIAN_HOST && p.type == 'l')
            packing.add(reinterpret_cast<const std::uint8_t*>(p.integers.data()), 8 * p.integers.size(), batch[k]);
        else
            packing.add(p, batch[k]);
    }
    // Every piece has to be packed before finish is called, and next reads the slots only after
    // that.
    runPieces(runner, packing.pieceCount(), [&](std::size_t k) { packing.packPiece(k); });
    packing.finish();
}

} // namespace fbx
