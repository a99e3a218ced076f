#include "fbx/file/PackedArrays.h"

#include "fbx/file/Writer.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fbx {

namespace {

// What one batch may hold: its arrays' element bytes together, and their number. A mesh's
// arrays belong in one batch, so that they are compressed side by side; a batch holds only the
// compressed bytes, and a running piece its array's bound.
constexpr std::size_t BATCH_BYTES = std::size_t(64) << 20;
constexpr std::size_t BATCH_ARRAYS = 256;

constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;

std::size_t elementCount(const Property& p) {
    return p.type == 'd' || p.type == 'f' ? p.numbers.size() : p.integers.size();
}

std::size_t elementWidth(char type);

std::size_t elementBytes(const Property& p) {
    return elementCount(p) * elementWidth(p.type);
}


std::size_t elementWidth(char type) {
    switch (type) {
    case 'd':
    case 'l': return 8;
    case 'f':
    case 'i': return 4;
    default: return 1;
    }
}

template <typename T> void putLittle(std::uint8_t* at, T v) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        at[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
}

} // namespace

void appendArrayElements(const Property& p, std::vector<std::uint8_t>& out) {
    appendArrayElements(p, 0, elementCount(p), out);
}

void appendArrayElements(const Property& p, std::size_t first, std::size_t count, std::vector<std::uint8_t>& out) {
    const std::size_t at = out.size();
    out.resize(at + count * elementWidth(p.type));
    std::uint8_t* to = out.data() + at;
    switch (p.type) {
    case 'd':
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
    std::free(bytes);
}

// The bound's unused tail goes back at once.
PackedBytes packBytes(const std::uint8_t* data, std::size_t size) {
    PackedBytes slot;
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    slot.bytes.reset(static_cast<std::uint8_t*>(std::malloc(packedSize)));
    if (!slot.bytes)
        return slot;
    slot.ok = compress2(slot.bytes.get(), &packedSize, data, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) == Z_OK;
    slot.size = packedSize;
    if (void* shrunk = std::realloc(slot.bytes.get(), std::max<std::size_t>(packedSize, 1))) {
        slot.bytes.release();
        slot.bytes.reset(static_cast<std::uint8_t*>(shrunk));
    }
    return slot;
}

// The same stream for an array whose element bytes differ from its values: they are made a run at
// a time, so that no copy of the whole array is held. Without flushes, deflate's output does not
// depend on how its input comes in.
PackedArrays::Slot PackedArrays::compressedInRuns(const Property& p) {
    constexpr std::size_t RUN = std::size_t(1) << 16; // elements
    const std::size_t count = elementCount(p);
    const std::size_t size = elementBytes(p);
    uLong bound = compressBound(static_cast<uLong>(size));
    if (bound > std::numeric_limits<uInt>::max() || size > std::numeric_limits<uInt>::max()) {
        std::vector<std::uint8_t> elements;
        appendArrayElements(p, elements);
        return packBytes(elements.data(), elements.size());
    }
    Slot slot;
    slot.bytes.reset(static_cast<std::uint8_t*>(std::malloc(bound)));
    if (!slot.bytes)
        return slot;
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
        return slot;
    z.next_out = slot.bytes.get();
    z.avail_out = static_cast<uInt>(bound);
    std::vector<std::uint8_t> run;
    int status = Z_OK;
    for (std::size_t first = 0; status == Z_OK && first < count; first += RUN) {
        const std::size_t n = std::min(RUN, count - first);
        run.clear();
        appendArrayElements(p, first, n, run);
        z.next_in = run.data();
        z.avail_in = static_cast<uInt>(run.size());
        status = deflate(&z, first + n == count ? Z_FINISH : Z_NO_FLUSH);
    }
    slot.ok = status == Z_STREAM_END;
    slot.size = z.total_out;
    deflateEnd(&z);
    if (void* shrunk = std::realloc(slot.bytes.get(), std::max<std::size_t>(slot.size, 1))) {
        slot.bytes.release();
        slot.bytes.reset(static_cast<std::uint8_t*>(shrunk));
    }
    return slot;
}

namespace {

template <typename T> std::shared_ptr<const PackedBytes> packValuesAhead(const std::vector<T>& values) {
    if (!LITTLE_ENDIAN_HOST || values.size() < COMPRESSED_ARRAY_MIN ||
        values.size() > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    auto packed = std::make_shared<PackedBytes>(
        packBytes(reinterpret_cast<const std::uint8_t*>(values.data()), sizeof(T) * values.size()));
    packed->elements = values.size();
    return packed;
}

} // namespace

std::shared_ptr<const PackedBytes> packAhead(const std::vector<double>& values) {
    return packValuesAhead(values);
}

// An 'i' array's element bytes are its values' low 32 bits, which an int32's own bytes are.
std::shared_ptr<const PackedBytes> packAhead(const std::vector<std::int32_t>& values) {
    return packValuesAhead(values);
}

bool isPackedAhead(const Property& p) {
    return p.packed != nullptr && (p.type == 'd' || p.type == 'i') && p.packed->elements == elementCount(p);
}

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
    batch.clear();
    batch.resize(end - first);
    taken = 0;
    packedUpTo = end;
    // Largest first, so that the longest piece does not start last.
    std::vector<std::size_t> order(batch.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return elementBytes(*arrays[first + a]) > elementBytes(*arrays[first + b]);
    });
    runPieces(runner, batch.size(), [&](std::size_t piece) {
        const std::size_t k = order[piece];
        const Property& p = *arrays[first + k];
        if (LITTLE_ENDIAN_HOST && p.type == 'd')
            batch[k] = packBytes(reinterpret_cast<const std::uint8_t*>(p.numbers.data()), 8 * p.numbers.size());
        else if (LITTLE_ENDIAN_HOST && p.type == 'l')
            batch[k] = packBytes(reinterpret_cast<const std::uint8_t*>(p.integers.data()), 8 * p.integers.size());
        else
            batch[k] = compressedInRuns(p);
    });
}

} // namespace fbx
