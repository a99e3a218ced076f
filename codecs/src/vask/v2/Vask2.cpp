/*
 * Encodes one band of a grid into a blob: header, mask, then the cell data as raw values, tiles or
 * Huffman codes. The grid or mask is set first, then measureBand tries the encodings without
 * writing and returns the blob size, and writeBand repeats the chosen one into the caller's
 * buffer. The choice travels between the two in members: the header, maskLength, rawSweep,
 * quantLimit and the Huffman table, whose emptiness means tiles. Both calls must therefore see the
 * same values and mask, and nothing may change that state in between. Sizes are compared again
 * while writing, and a mismatch makes writeBand fail.
 */
#include "vask/v2/Vask2.h"

#include "vask/RLE.h"
#include "vask/v2/TypeReduction.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace VaskNS {

namespace {

constexpr int MASK_MIN_RUN = 5;
constexpr std::int64_t MAX_BLOB_BYTES = INT32_MAX;
constexpr const char KEY[] = "Vask2 ";
constexpr int HISTOGRAM_BINS = 256;
constexpr std::size_t CHECKSUM_BLOCK_WORDS = 359;

enum TileMode : std::uint8_t { MODE_RAW = 0, MODE_OFFSETS = 1, MODE_ZERO = 2, MODE_CONSTANT = 3 };

template <class T> void put(std::uint8_t*& at, T value) {
    std::memcpy(at, &value, sizeof(T));
    at += sizeof(T);
}

template <class T> constexpr bool isIntegerType() {
    return dataTypeOf<T>() <= DT_UINT;
}

template <class T> constexpr bool isLossless8Type() {
    return dataTypeOf<T>() <= DT_BYTE;
}

// Mode in bits 0-1, tile column in bits 2-5, reduction code in bits 6-7. The column counts in
// units of 8 cells at either tile size and wraps after 16: mode 1, j0 = 40 and code 2 give 1 + 20
// + 128 = 149.
std::uint8_t tileHeader(TileMode mode, int j0, int reductionCode) {
    return static_cast<std::uint8_t>(mode | (((j0 / 8) % 16) << 2) | (reductionCode << 6));
}

} // namespace

Vask2::~Vask2() = default;

// maskBits, when given, must hold one bit per cell rounded up to whole bytes. Both branches
// overwrite the whole mask, because setSize may leave bits of the previous grid in place.
bool Vask2::setGrid(int width, int height, const std::uint8_t* maskBits) {
    if (!mask.setSize(width, height))
        return false;
    header.width = width;
    header.height = height;
    if (maskBits != nullptr) {
        mask.copyBits(maskBits);
        header.validCount = static_cast<std::int32_t>(mask.countValidBits());
    } else {
        mask.setAllValid();
        header.validCount = static_cast<std::int32_t>(cellCount());
    }
    return true;
}

bool Vask2::setMask(const BitMask& given) {
    if (given.getWidth() <= 0 || given.getHeight() <= 0)
        return false;
    mask.copyFrom(given);
    header.width = given.getWidth();
    header.height = given.getHeight();
    header.validCount = static_cast<std::int32_t>(mask.countValidBits());
    return true;
}

std::uint32_t Vask2::computeChecksum(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
    std::size_t words = length / 2;
    const std::uint8_t* p = bytes;
    while (words > 0) {
        // sum2 grows by the running sum1 on every word, so roughly with the square of the block
        // length. Folding the carries after at most 359 words keeps it below 2^32.
        const std::size_t block = std::min(words, CHECKSUM_BLOCK_WORDS);
        words -= block;
        for (std::size_t k = 0; k < block; ++k, p += 2) {
            // Words are read high byte first, whatever the machine's byte order.
            sum1 += static_cast<std::uint32_t>(p[0]) << 8 | p[1];
            sum2 += sum1;
        }
        sum1 = (sum1 & 0xFFFF) + (sum1 >> 16);
        sum2 = (sum2 & 0xFFFF) + (sum2 >> 16);
    }
    // A last odd byte counts as the high half of a word whose low half is zero.
    if (length % 2 == 1) {
        sum1 += static_cast<std::uint32_t>(*p) << 8;
        sum2 += sum1;
    }
    sum1 = (sum1 & 0xFFFF) + (sum1 >> 16);
    sum2 = (sum2 & 0xFFFF) + (sum2 >> 16);
    return sum2 << 16 | sum1;
}

void Vask2::emitHeader(std::uint8_t** position) const {
    std::uint8_t* at = *position;
    std::memcpy(at, KEY, 6);
    at += 6;
    put(at, header.version);
    // Holds the place of the checksum, which writeBand fills in once the rest of the blob is
    // complete.
    put(at, std::uint32_t{0});
    put(at, header.height);
    put(at, header.width);
    put(at, header.validCount);
    put(at, header.tileSize);
    put(at, header.blobLength);
    put(at, header.dataType);
    put(at, header.maxError);
    put(at, header.minValue);
    put(at, header.maxValue);
    *position = at;
}

bool Vask2::emitMask(std::uint8_t** position) const {
    std::uint8_t* at = *position;
    // The length is written even when it is 0, which is why measureBand adds 4 bytes to the header
    // size in every case.
    put(at, static_cast<std::int32_t>(maskLength));
    if (maskLength > 0) {
        RLE rle;
        rle.minRunLength = MASK_MIN_RUN;
        std::uint8_t* code = nullptr;
        std::size_t length = 0;
        if (!rle.encode(mask.data(), mask.byteCount(), &code, length))
            return false;
        // Takes ownership at once so that the early return below frees the buffer too.
        const std::unique_ptr<std::uint8_t[]> owned(code);
        // The blob was sized with the length found by measureBand, so a different one would shift
        // everything behind it.
        if (length != maskLength)
            return false;
        std::memcpy(at, code, length);
        at += length;
    }
    *position = at;
    return true;
}

// Calls visit(bin) for every valid cell in row-major order, until it returns false: the bin of
// the cell's prediction error. A cell is predicted from the one above when that is valid and the
// left one is not (or the cell starts its row), else from the last valid cell.
template <class T, class Visit> bool Vask2::forEachErrorBin(const T* values, Visit&& visit) const {
    const int w = header.width, h = header.height;
    const bool everyCell = allValid();
    T prev = 0;
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            const std::int64_t k = static_cast<std::int64_t>(i) * w + j;
            if (!everyCell && !mask.isValid(k))
                continue;
            const bool above = i > 0 && (everyCell || mask.isValid(k - w));
            const bool left = j > 0 && (everyCell || mask.isValid(k - 1));
            // prev starts at 0, so the first valid cell is coded as its own value. With neither
            // neighbour valid, prev may come from far back, even from an earlier row.
            const T prediction = above && !left ? values[k - w] : prev;
            // The difference wraps modulo 256: 3 predicted from 250 gives 9. An error of -1 lands
            // in bin 255 for unsigned data and, shifted by 128, in bin 127 for signed data.
            const auto error = static_cast<std::uint8_t>(values[k] - prediction);
            const int bin = dataTypeOf<T>() == DT_CHAR ? 128 + static_cast<std::int8_t>(error) : error;
            if (!visit(bin))
                return false;
            prev = values[k];
        }
    return true;
}

template <class T> void Vask2::fillHistogram(const T* values, std::vector<std::int32_t>& histogram) const {
    histogram.assign(HISTOGRAM_BINS, 0);
    forEachErrorBin(values, [&histogram](int bin) {
        ++histogram[static_cast<std::size_t>(bin)];
        return true;
    });
}

template <class T> bool Vask2::encodeCells(const T* values, std::uint8_t** position) const {
    const auto& codes = huffman.getCodes();
    if (codes.size() != HISTOGRAM_BINS)
        return false;
    WordPacker packer(*position);
    const bool coded = forEachErrorBin(values, [&](int bin) {
        const auto& entry = codes[static_cast<std::size_t>(bin)];
        // A bin without a code means the values differ from those the table was built for;
        // returning false ends the walk.
        if (entry.first <= 0)
            return false;
        packer.add(entry.second, entry.first);
        return true;
    });
    if (!coded)
        return false;
    std::uint8_t* at = packer.finish();
    // This closing word is part of the size that estimateSize predicts.
    put(at, std::uint32_t{0});
    *position = at;
    return true;
}

// Calls visit(value) for the valid cells of the window in row-major order; without mask tests
// when every cell is valid.
template <class T, class Visit>
void Vask2::forEachValidCell(const T* values, int i0, int i1, int j0, int j1, Visit&& visit) const {
    const int w = header.width;
    const bool everyCell = allValid();
    for (int i = i0; i < i1; ++i) {
        const std::int64_t row = static_cast<std::int64_t>(i) * w;
        for (int j = j0; j < j1; ++j)
            if (everyCell || mask.isValid(row + j))
                visit(values[row + j]);
    }
}

template <class T>
bool Vask2::encodeTile(const T* values, int i0, int i1, int j0, int j1, std::uint8_t*& at, std::int64_t& tileBytes,
                       double& bandMin, double& bandMax) {
    // same counts cells equal to the valid cell before them; as prev starts at 0, a leading 0
    // counts as well.
    int valid = 0, same = 0;
    T tileMin = 0, tileMax = 0, prev = 0;
    forEachValidCell(values, i0, i1, j0, j1, [&](T v) {
        if (valid == 0) {
            tileMin = tileMax = v;
        } else {
            tileMin = std::min(tileMin, v);
            tileMax = std::max(tileMax, v);
        }
        same += v == prev ? 1 : 0;
        prev = v;
        ++valid;
    });
    if (valid > 0) {
        bandMin = std::min(bandMin, static_cast<double>(tileMin));
        bandMax = std::max(bandMax, static_cast<double>(tileMax));
    }
    // A null at means measuring: tileBytes is set either way, and both passes must take the same
    // branches to reach the same size.
    const bool writing = at != nullptr;
    std::uint8_t* const start = at;
    const auto size = static_cast<std::int64_t>(sizeof(T));
    // A tile without valid cells and a tile of zeros share the one-byte form.
    if (valid == 0 || (tileMin == 0 && tileMax == 0)) {
        tileBytes = 1;
        if (writing)
            *at++ = tileHeader(MODE_ZERO, j0, 0);
        return true;
    }
    const double maxError = header.maxError;
    // Offsets count steps of 2 * maxError, so rounding to the nearest step stays within maxError.
    // With maxError 0.25 and minimum 10, the value 11.3 becomes offset 3, which stands for 11.5.
    const double scale = maxError > 0 ? 1 / (2 * maxError) : 0;
    const double d = (static_cast<double>(tileMax) - static_cast<double>(tileMin)) * scale;
    // Without a tolerance, or with a range too wide for the limit, the cells are stored as they
    // are. The negated comparison also sends a NaN range here.
    if (maxError == 0 || !(d <= quantLimit)) {
        tileBytes = 1 + size * valid;
        if (!writing)
            return true;
        *at++ = tileHeader(MODE_RAW, j0, 0);
        forEachValidCell(values, i0, i1, j0, j1, [&at](T v) { put(at, v); });
        return at - start == tileBytes;
    }
    const auto maxOffset = static_cast<std::uint32_t>(d + 0.5);
    const Reduction reduction = reduceType(tileMin);
    const std::int64_t reducedBytes = dataTypeSize(reduction.storedType);
    // The whole range rounds to zero steps, so the minimum alone stands for all cells.
    if (maxOffset == 0) {
        tileBytes = 1 + reducedBytes;
        if (writing) {
            *at++ = tileHeader(MODE_CONSTANT, j0, reduction.code);
            putReduced(at, tileMin, reduction.storedType);
        }
        return true;
    }
    // Sorting is worth trying only when more than half of the cells repeat their predecessor. The
    // test uses nothing but tile values, so measuring and writing agree on it.
    const bool tryTable = tileMin < tileMax && 2 * same > valid && valid > 4;
    const bool exact = isIntegerType<T>() && maxError == 0.5;
    if (tryTable || writing) {
        offsets.clear();
        // The rounding must match that of maxOffset above, because the measured plain size rests
        // on maxOffset while stuffPlain looks for the largest offset itself. The cell holding
        // tileMin gets offset 0, which stuffWithTable requires as its first value.
        forEachValidCell(values, i0, i1, j0, j1, [&](T v) {
            offsets.push_back(
                exact ? static_cast<std::uint32_t>(static_cast<std::int64_t>(v) - static_cast<std::int64_t>(tileMin))
                      : static_cast<std::uint32_t>((static_cast<double>(v) - static_cast<double>(tileMin)) * scale +
                                                   0.5));
        });
        if (offsets.size() != static_cast<std::size_t>(valid))
            return false;
    }
    bool useTable = false;
    std::size_t blockBytes = 0;
    if (tryTable) {
        sortedOffsets.clear();
        // Each offset keeps its place in the tile, so that the indices can be put back in cell
        // order after sorting.
        for (std::size_t k = 0; k < offsets.size(); ++k)
            sortedOffsets.emplace_back(offsets[k], static_cast<std::uint32_t>(k));
        std::sort(sortedOffsets.begin(), sortedOffsets.end());
        blockBytes = BitStuffer2::tableSize(sortedOffsets, useTable);
    } else {
        blockBytes = BitStuffer2::plainSize(static_cast<std::size_t>(valid), maxOffset);
    }
    tileBytes = 1 + reducedBytes + static_cast<std::int64_t>(blockBytes);
    if (!writing)
        return true;
    *at++ = tileHeader(MODE_OFFSETS, j0, reduction.code);
    putReduced(at, tileMin, reduction.storedType);
    const bool stuffed = useTable ? stuffer.stuffWithTable(sortedOffsets, &at) : stuffer.stuffPlain(offsets, &at);
    return stuffed && at - start == tileBytes;
}

template <class T>
bool Vask2::encodeTiles(const T* values, std::uint8_t** position, std::int64_t& byteCount, double& bandMin,
                        double& bandMax) {
    byteCount = 0;
    bandMin = DBL_MAX;
    bandMax = -DBL_MAX;
    const bool writing = position != nullptr;
    std::uint8_t* at = writing ? *position : nullptr;
    constexpr bool byteType = isLossless8Type<T>();
    // A step of 1 on 8-bit data loses nothing; only then do a Huffman table and a leading choice
    // byte come into play.
    const bool lossless8 = byteType && header.maxError == 0.5;
    if constexpr (byteType) {
        if (lossless8 && !writing) {
            std::vector<std::int32_t> histogram;
            // The table depends on the values alone, not on the tile size. When it cannot be built
            // or sized, it is cleared and the tiles win.
            fillHistogram(values, histogram);
            if (!huffman.buildCodes(histogram) || !huffman.estimateSize(histogram, huffmanBytes))
                huffman.clear();
        } else if (lossless8 && !huffman.empty()) {
            *at++ = 1;
            if (!huffman.emitCodeTable(&at) || !encodeCells(values, &at))
                return false;
            // Returns before any tile is visited, so bandMin and bandMax keep their start values
            // here; the real ones come from measuring.
            byteCount = at - *position;
            *position = at;
            return true;
        } else if (lossless8) {
            *at++ = 0;
        }
    }
    const int ts = header.tileSize;
    std::int64_t tiles = 0;
    for (int i0 = 0; i0 < header.height; i0 += ts)
        for (int j0 = 0; j0 < header.width; j0 += ts) {
            std::int64_t tileBytes = 0;
            if (!encodeTile(values, i0, std::min(header.height, i0 + ts), j0, std::min(header.width, j0 + ts), at,
                            tileBytes, bandMin, bandMax))
                return false;
            tiles += tileBytes;
        }
    if (lossless8) {
        // Clearing the table is how the choice of tiles reaches the writing pass; a tie goes to
        // the tiles. The added 1 is the choice byte.
        if (huffman.empty() || huffmanBytes >= tiles) {
            huffman.clear();
            byteCount = 1 + tiles;
        } else {
            byteCount = 1 + huffmanBytes;
        }
    } else {
        byteCount = tiles;
    }
    if (writing)
        *position = at;
    return true;
}

template <class T> std::uint32_t Vask2::measureBand(const T* values, double maxError, bool maskFlag) {
    std::int64_t length = HEADER_BYTES + 4;
    writeMask = maskFlag;
    maskLength = 0;
    // A mask is stored only for a partly valid grid, and only when the caller asks for it;
    // otherwise maskLength stays 0.
    if (header.validCount > 0 && header.validCount < cellCount() && maskFlag) {
        RLE rle;
        rle.minRunLength = MASK_MIN_RUN;
        maskLength = static_cast<std::uint32_t>(rle.encodedLength(mask.data(), mask.byteCount()));
        length += maskLength;
    }
    header.dataType = dataTypeOf<T>();
    // Integers need no step finer than 1, so 0 becomes 0.5, which is lossless, and 2.7 becomes 2.
    if (isIntegerType<T>())
        maxError = std::max(0.5, std::floor(maxError));
    header.maxError = maxError;
    header.minValue = header.maxValue = 0;
    header.tileSize = 8;
    rawSweep = false;
    // Drops the table of an earlier band, which writeBand would otherwise take as this band's
    // choice.
    huffman.clear();
    header.blobLength = static_cast<std::int32_t>(length);
    // With no valid cell the blob ends after the mask; writeBand makes the same test.
    if (header.validCount == 0)
        return static_cast<std::uint32_t>(length);
    // Both limits keep offsets below the 2^31 at which stuffPlain gives up: 2^15 - 1 for types up
    // to 16 bits, 2^30 - 1 for the rest.
    quantLimit = dataTypeOf<T>() <= DT_USHORT ? 32767.0 : 1073741823.0;
    std::int64_t bytes8 = 0;
    double bandMin = 0, bandMax = 0;
    if (!encodeTiles(values, nullptr, bytes8, bandMin, bandMax))
        return 0;
    header.minValue = bandMin;
    header.maxValue = bandMax;
    // The header's minimum already tells the value of every valid cell, so no data follows.
    if (bandMin == bandMax)
        return static_cast<std::uint32_t>(length);
    const auto size = static_cast<std::int64_t>(sizeof(T));
    const std::int64_t rawBytes = size * header.validCount;
    std::int64_t dataBytes = bytes8;
    // Larger tiles are tried only below one bit per cell, where the per-tile overhead weighs most:
    // for 512 x 512 cells that means under 32768 bytes.
    if (bytes8 * 8 < cellCount() && bytes8 < 4 * rawBytes) {
        const bool tableEmptyAt8 = huffman.empty();
        header.tileSize = 16;
        std::int64_t bytes16 = 0;
        if (!encodeTiles(values, nullptr, bytes16, bandMin, bandMax))
            return 0;
        // The second trial has rebuilt the Huffman state. If tiles had won at size 8, a table left
        // over from size 16 must go, or writeBand would write codes instead of the measured tiles.
        if (bytes8 < bytes16) {
            header.tileSize = 8;
            if (tableEmptyAt8)
                huffman.clear();
            dataBytes = bytes8;
        } else {
            dataBytes = bytes16;
        }
    }
    // Plain values win a tie.
    if (dataBytes >= rawBytes) {
        rawSweep = true;
        dataBytes = rawBytes;
    }
    // The extra byte tells a raw sweep from encoded data. The total must also fit the signed
    // 32-bit length in the header; 0 reports failure.
    length += 1 + dataBytes;
    if (length >= MAX_BLOB_BYTES)
        return 0;
    header.blobLength = static_cast<std::int32_t>(length);
    return static_cast<std::uint32_t>(length);
}

// blob must have room for the size measureBand returned, since nothing checks the bounds while
// writing.
template <class T> bool Vask2::writeBand(const T* values, std::uint8_t* blob) {
    std::uint8_t* at = blob;
    emitHeader(&at);
    if (!emitMask(&at))
        return false;
    if (header.validCount > 0 && header.minValue != header.maxValue) {
        if (rawSweep) {
            *at++ = 1;
            const bool everyCell = allValid();
            const std::int64_t cells = cellCount();
            for (std::int64_t k = 0; k < cells; ++k)
                if (everyCell || mask.isValid(k))
                    put(at, values[k]);
        } else {
            *at++ = 0;
            std::int64_t bytes = 0;
            double bandMin = 0, bandMax = 0;
            if (!encodeTiles(values, &at, bytes, bandMin, bandMax))
                return false;
        }
    }
    // Catches any difference between the measured and the written size before the checksum is
    // stored.
    if (at - blob != header.blobLength)
        return false;
    // Comes last because it covers the finished bytes from CHECKSUM_START to the end of the blob.
    const std::uint32_t checksum =
        computeChecksum(blob + CHECKSUM_START, static_cast<std::size_t>(header.blobLength - CHECKSUM_START));
    std::memcpy(blob + CHECKSUM_OFFSET, &checksum, 4);
    return true;
}

// The template bodies live in this source file, so other units can link only against the types
// listed here.
#define MOX_VASK2_INSTANTIATE(T)                                                                                       \
    template std::uint32_t Vask2::measureBand<T>(const T*, double, bool);                                              \
    template bool Vask2::writeBand<T>(const T*, std::uint8_t*);                                                        \
    template bool Vask2::encodeTiles<T>(const T*, std::uint8_t**, std::int64_t&, double&, double&);
MOX_VASK2_INSTANTIATE(std::int8_t)
MOX_VASK2_INSTANTIATE(std::uint8_t)
MOX_VASK2_INSTANTIATE(std::int16_t)
MOX_VASK2_INSTANTIATE(std::uint16_t)
MOX_VASK2_INSTANTIATE(std::int32_t)
MOX_VASK2_INSTANTIATE(std::uint32_t)
MOX_VASK2_INSTANTIATE(float)
MOX_VASK2_INSTANTIATE(double)
#undef MOX_VASK2_INSTANTIATE

} // namespace VaskNS
