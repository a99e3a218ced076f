/*
 * Encodes the count and z values of an image as two parts of tiles, each tile in the cheapest form
 * its values allow. computeSize runs first: it takes statistics, lets findTiling try several grids
 * through writeTiles with a null cursor, and stores the chosen grids and byte counts in a
 * SizeRecord. writePart then replays the chosen grid with a real cursor and fails if the bytes
 * differ from the record. The tile writers share the scratch vector, refilled for each quantised
 * tile, so one Writer must not be used by two threads at once.
 */
#include "vask/v1/CntZImageWriter.h"

#include "vask/RLE.h"
#include "vask/v1/BitMask.h"
#include "vask/v1/BitStuffer.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

constexpr std::int32_t BLOB_VERSION = 11;
// Tile edges tried by findTiling; they must ascend, because its loop stops early on the assumption
// that later grids are coarser.
constexpr int TILE_EDGES[] = {8, 11, 15, 20, 32, 64};
constexpr double MAX_QUANTISED_RANGE = 268435456.0; // 2^28
constexpr double FRACTIONAL_COUNT = 1e-4;
constexpr std::int64_t MAX_BLOB_BYTES = INT32_MAX;

void fail(const char* prefix, const char* reason) {
    std::cout << prefix << reason << std::endl;
}

constexpr const char* SIZE_PREFIX = "Error in CntZImage::computeNumBytesNeededToWrite(...): ";
constexpr const char* TILING_PREFIX = "Error in CntZImage::findTiling(...): ";
constexpr const char* TILES_PREFIX = "Error in CntZImage::writeTiles(...): ";
constexpr const char* CNT_TILE_PREFIX = "Error in CntZImage::writeCntTile(...): ";
constexpr const char* Z_TILE_PREFIX = "Error in CntZImage::writeZTile(...): ";

// Copies the value in the byte order of the host; memcpy lets it land on an address that is not
// aligned for T.
template <class T> void put(unsigned char*& at, T value) {
    std::memcpy(at, &value, sizeof(T));
    at += sizeof(T);
}

// Distance of a count from the integer the blob's readers round it to: (int)(cnt + 0.5)
// truncates toward zero, so a negative whole count is a unit away from it and its tiles are
// stored raw. A count that is not finite, or whose conversion leaves the int range, has no such
// integer: raw as well.
double fractionOf(float cnt) {
    const double shifted = static_cast<double>(cnt) + 0.5;
    // The negated form also catches NaN, for which both comparisons are false, before the cast to
    // int, which would be undefined for it.
    if (!(shifted > static_cast<double>(INT_MIN) - 1 && shifted < static_cast<double>(INT_MAX) + 1))
        return HUGE_VAL;
    // A count of 2.3 shifts to 2.8 and truncates to 2, so its distance is 0.3.
    return std::fabs(static_cast<double>(cnt) - static_cast<double>(static_cast<float>(static_cast<int>(shifted))));
}

// The width must come from offsetByteCount for the same value; only then do the narrowing casts
// lose nothing.
void putOffset(unsigned char*& at, float value, int width) {
    if (width == 1)
        put(at, static_cast<std::int8_t>(static_cast<int>(value)));
    else if (width == 2)
        put(at, static_cast<std::int16_t>(static_cast<int>(value)));
    else
        put(at, value);
}

// The code sits in the top two bits of a tile's first byte, above the tile form: a one-byte offset
// in a quantised tile gives 1 | (2 << 6) = 129.
int widthCode(int width) {
    return width == 1 ? 2 : width == 2 ? 1 : 0;
}

} // namespace

CntZImage::Writer::Writer(const CntZImage& source) : image(source) {}

int CntZImage::Writer::offsetByteCount(float v) {
    // Converting a float outside the int range is undefined, so such values and NaN leave here as
    // plain floats.
    if (!(v >= static_cast<float>(INT_MIN) && v < static_cast<float>(INT_MAX)))
        return 4;
    const int i = static_cast<int>(v);
    // The value is narrowed and compared with itself: -3 survives as 8 bits, 300 turns into 44
    // there but survives as 16 bits, and 0.5 survives neither and takes 4 bytes.
    if (v == static_cast<float>(static_cast<std::int8_t>(i)))
        return 1;
    if (v == static_cast<float>(static_cast<std::int16_t>(i)))
        return 2;
    return 4;
}

bool CntZImage::Writer::computeCntStats(int row0, int row1, int col0, int col1, float& cntMin, float& cntMax) const {
    if (row0 < 0 || col0 < 0 || row1 > image.height_ || col1 > image.width_) {
        fail("Error in CntZImage::computeCntStats(...): ", "input frame exceeds image boundaries");
        return false;
    }
    cntMin = FLT_MAX;
    cntMax = -FLT_MAX;
    for (int r = row0; r < row1; ++r) {
        const CntZ* p = image.data_ + static_cast<std::size_t>(r) * image.width_;
        for (int c = col0; c < col1; ++c) {
            // A NaN count compares false in both calls and leaves the extremes as they were.
            cntMin = std::min(cntMin, p[c].cnt);
            cntMax = std::max(cntMax, p[c].cnt);
        }
    }
    return true;
}

// Ranges over the pixels whose count is above 0. The same test selects values in writeZTile, so
// validCount is also the number of z values that tile must store.
bool CntZImage::Writer::computeZStats(int row0, int row1, int col0, int col1, float& zMin, float& zMax,
                                      int& validCount) const {
    if (row0 < 0 || col0 < 0 || row1 > image.height_ || col1 > image.width_) {
        fail("Error in CntZImage::computeZStats(...): ", "input frame exceeds image boundaries");
        return false;
    }
    zMin = FLT_MAX;
    zMax = -FLT_MAX;
    validCount = 0;
    for (int r = row0; r < row1; ++r) {
        const CntZ* p = image.data_ + static_cast<std::size_t>(r) * image.width_;
        for (int c = col0; c < col1; ++c)
            if (p[c].cnt > 0) {
                zMin = std::min(zMin, p[c].z);
                zMax = std::max(zMax, p[c].z);
                ++validCount;
            }
    }
    // Without a valid pixel the extremes would still be the FLT_MAX start values; zeros lead
    // writeZTile to its one-byte form instead.
    if (validCount == 0)
        zMin = zMax = 0;
    return true;
}

// Chooses among three forms, named by the first byte: 2, 3 or 4 alone for a tile that is all 0, -1
// or 1; 0 followed by raw floats; or 1 with an offset and bit-packed distances from it. numBytes
// is set in each form whether or not there is a cursor, and the caller's cursor moves only when
// the tile succeeds.
bool CntZImage::Writer::writeCntTile(unsigned char** cursor, std::int64_t& numBytes, int row0, int row1, int col0,
                                     int col1, float cntMin, float cntMax, bool countsFractional) const {
    const std::int64_t pixels = static_cast<std::int64_t>(row1 - row0) * (col1 - col0);
    unsigned char* at = cursor != nullptr ? *cursor : nullptr;
    if (cntMin == cntMax && (cntMin == 0 || cntMin == -1 || cntMin == 1)) {
        numBytes = 1;
        if (at != nullptr)
            *at++ = cntMin == 0 ? 2 : cntMin == -1 ? 3 : 4;
    } else if (countsFractional || !(static_cast<double>(cntMax - cntMin) <= MAX_QUANTISED_RANGE)) {
        numBytes = 1 + 4 * pixels;
        if (at != nullptr) {
            *at++ = 0;
            for (int r = row0; r < row1; ++r)
                for (int c = col0; c < col1; ++c)
                    put(at, image.getPixel(r, c).cnt);
        }
    } else {
        // Counts 3, 5 and 10 give offset 3 and distances 0, 2 and 7, which need 3 bits each. The
        // tile takes 1 flag byte, 1 offset byte and a 4-byte packed block, 6 bytes in all against
        // 13 raw.
        const float offset = std::floor(cntMin + 0.5f);
        const int width = offsetByteCount(offset);
        scratch.clear();
        for (int r = row0; r < row1; ++r)
            for (int c = col0; c < col1; ++c)
                scratch.push_back(
                    static_cast<std::uint32_t>(static_cast<int>(image.getPixel(r, c).cnt - offset + 0.5f)));
        const std::uint32_t maxValue = *std::max_element(scratch.begin(), scratch.end());
        numBytes = 1 + width + static_cast<std::int64_t>(BitStuffer::encodedSize(scratch.size(), maxValue));
        if (at != nullptr) {
            *at++ = static_cast<unsigned char>(1 | (widthCode(width) << 6));
            putOffset(at, offset, width);
            if (!BitStuffer::write(&at, scratch)) {
                fail(CNT_TILE_PREFIX, "BitStuffer::write(...) failed");
                return false;
            }
        }
    }
    if (cursor != nullptr)
        *cursor = at;
    return true;
}

// Stores z for valid pixels only, so a tile can be decoded only once the validity of its pixels is
// known. The low bits of the first byte name the form: 2 for nothing but zeros or no valid pixel,
// 0 for raw floats, 3 for a single offset that stands for the whole tile, 1 for an offset with
// bit-packed steps.
bool CntZImage::Writer::writeZTile(unsigned char** cursor, std::int64_t& numBytes, int row0, int row1, int col0,
                                   int col1, int validCount, float zMin, float zMax, double maxError) const {
    unsigned char* at = cursor != nullptr ? *cursor : nullptr;
    // Values that are not finite take part in no range and have no quantised offset: raw.
    bool finite = true;
    for (int r = row0; r < row1 && finite; ++r)
        for (int c = col0; c < col1; ++c) {
            const CntZ& p = image.data_[static_cast<std::size_t>(r) * image.width_ + c];
            if (p.cnt > 0 && !std::isfinite(p.z)) {
                finite = false;
                break;
            }
        }
    if (finite && (validCount == 0 || (zMin == 0 && zMax == 0))) {
        numBytes = 1;
        if (at != nullptr) {
            *at++ = 2;
            *cursor = at;
        }
        return true;
    }
    // Differences in double: a float difference may round a value past the maximum error.
    const double d = (static_cast<double>(zMax) - static_cast<double>(zMin)) / (2 * maxError);
    // With maxError 0 the division gives infinity or NaN, and the tile is stored raw, even a
    // constant one that is not zero. The negated comparison sends NaN the same way, and the limit
    // keeps the later casts to integer in range.
    if (!finite || maxError == 0 || !(d <= MAX_QUANTISED_RANGE)) {
        numBytes = 1 + 4 * static_cast<std::int64_t>(validCount);
        if (at == nullptr)
            return true;
        *at++ = 0;
        int written = 0;
        for (int r = row0; r < row1; ++r)
            for (int c = col0; c < col1; ++c) {
                const CntZ& p = image.data_[static_cast<std::size_t>(r) * image.width_ + c];
                if (p.cnt > 0) {
                    put(at, p.z);
                    ++written;
                }
            }
        *cursor = at;
        return written == validCount;
    }
    const int width = offsetByteCount(zMin);
    const auto flagWidth = static_cast<unsigned char>(widthCode(width) << 6);
    // A d below 0.5 means the whole range is smaller than maxError, so zMin alone is close enough.
    // With maxError 0.5 and z from 10 to 10.4, d is 0.4 and the tile is 2 bytes: the flag and the
    // offset 10.
    if (static_cast<int>(d + 0.5) == 0) {
        numBytes = 1 + width;
        if (at != nullptr) {
            *at++ = static_cast<unsigned char>(3 | flagWidth);
            putOffset(at, zMin, width);
            *cursor = at;
        }
        return true;
    }
    // One step is 2 * maxError wide, so rounding to the nearest step is off by at most maxError,
    // apart from float rounding. With maxError 0.5, zMin 10 and z 13.4, the stored step is 3,
    // which stands for 13 and misses by 0.4.
    const double scale = 1 / (2 * maxError);
    scratch.clear();
    for (int r = row0; r < row1; ++r)
        for (int c = col0; c < col1; ++c) {
            const CntZ& p = image.data_[static_cast<std::size_t>(r) * image.width_ + c];
            if (p.cnt > 0)
                scratch.push_back(
                    static_cast<std::uint32_t>((static_cast<double>(p.z) - static_cast<double>(zMin)) * scale + 0.5));
        }
    // validCount comes from the caller's statistics; a different number of values here would break
    // the size already promised.
    if (scratch.size() != static_cast<std::size_t>(validCount))
        return false;
    const std::uint32_t maxValue = *std::max_element(scratch.begin(), scratch.end());
    numBytes = 1 + width + static_cast<std::int64_t>(BitStuffer::encodedSize(scratch.size(), maxValue));
    if (at == nullptr)
        return true;
    *at++ = static_cast<unsigned char>(1 | flagWidth);
    putOffset(at, zMin, width);
    if (!BitStuffer::write(&at, scratch)) {
        fail(Z_TILE_PREFIX, "BitStuffer::write(...) failed");
        return false;
    }
    *cursor = at;
    return true;
}

// Walks the grid row by row and adds up the tile sizes; with a cursor it writes the tiles too.
// Both tile numbers must be at least 1, as they are divisors. maxValue ends as the largest upper
// extreme of the tiles.
bool CntZImage::Writer::writeTiles(bool zPart, double maxError, bool countsFractional, int tilesVert, int tilesHori,
                                   unsigned char** cursor, std::int64_t& numBytes, float& maxValue) const {
    numBytes = 0;
    maxValue = -FLT_MAX;
    const int tileHeight = image.height_ / tilesVert;
    const int tileWidth = image.width_ / tilesHori;
    // The loop runs one step past tilesVert to reach the remainder. A height of 100 with 6 tile
    // rows gives rows of 16 and a last one of 4 starting at row 96; without a remainder that step
    // is skipped.
    for (int i = 0; i <= tilesVert; ++i) {
        const int rows = i < tilesVert ? tileHeight : image.height_ % tilesVert;
        if (rows == 0)
            continue;
        const int row0 = i * tileHeight;
        for (int j = 0; j <= tilesHori; ++j) {
            const int cols = j < tilesHori ? tileWidth : image.width_ % tilesHori;
            if (cols == 0)
                continue;
            const int col0 = j * tileWidth;
            float lo = 0, hi = 0;
            int validCount = 0;
            const bool stats = zPart ? computeZStats(row0, row0 + rows, col0, col0 + cols, lo, hi, validCount)
                                     : computeCntStats(row0, row0 + rows, col0, col0 + cols, lo, hi);
            if (!stats) {
                fail(TILES_PREFIX, "compute stats failed");
                return false;
            }
            maxValue = std::max(maxValue, hi);
            unsigned char* before = cursor != nullptr ? *cursor : nullptr;
            std::int64_t tileBytes = 0;
            const bool written =
                zPart
                    ? writeZTile(cursor, tileBytes, row0, row0 + rows, col0, col0 + cols, validCount, lo, hi, maxError)
                    : writeCntTile(cursor, tileBytes, row0, row0 + rows, col0, col0 + cols, lo, hi, countsFractional);
            if (!written) {
                // While sizing, the message is left to findTiling, which reports the failed pass
                // itself.
                if (cursor != nullptr)
                    fail(TILES_PREFIX, "write tile failed");
                return false;
            }
            numBytes += tileBytes;
            // Checks each tile against its own prediction, so a mismatch is caught at the tile
            // that caused it.
            if (cursor != nullptr && *cursor - before != tileBytes) {
                fail(TILES_PREFIX, "num bytes written differs from num bytes computed");
                return false;
            }
            // The running total is 64 bits wide and is checked after each tile, so an oversized
            // part ends the pass early.
            if (numBytes > MAX_BLOB_BYTES)
                return false;
        }
    }
    return true;
}

// Starts from the whole image as one tile and keeps the smallest grid found. maxValue is taken
// from that first pass, whose one tile covers every pixel.
bool CntZImage::Writer::findTiling(bool zPart, double maxError, bool countsFractional, int& tilesVert, int& tilesHori,
                                   std::int64_t& numBytes, float& maxValue) const {
    std::int64_t bestBytes = 0;
    if (!writeTiles(zPart, maxError, countsFractional, 1, 1, nullptr, bestBytes, maxValue)) {
        fail(TILING_PREFIX, "write tiles failed");
        return false;
    }
    tilesVert = tilesHori = 1;
    // A tile takes at least one byte, so a single tile of 1 byte cannot be beaten.
    if (bestBytes != 1) {
        std::int64_t previous = 0;
        for (std::size_t k = 0; k < std::size(TILE_EDGES); ++k) {
            const int rows = image.height_ / TILE_EDGES[k];
            const int cols = image.width_ / TILE_EDGES[k];
            // Larger edges only lower these numbers, so the search ends once either is 0 or the
            // grid is the single tile already measured. A 20 x 20 image tries 2 x 2 for edge 8 and
            // stops at edge 11.
            if (rows == 0 || cols == 0 || (rows == 1 && cols == 1))
                break;
            std::int64_t bytes = 0;
            float ignored = 0;
            if (!writeTiles(zPart, maxError, countsFractional, rows, cols, nullptr, bytes, ignored)) {
                fail(TILING_PREFIX, "write tiles failed");
                return false;
            }
            // The strict comparison keeps the earlier grid on a tie.
            if (bytes < bestBytes) {
                bestBytes = bytes;
                tilesVert = rows;
                tilesHori = cols;
            }
            // Once a coarser grid costs more than the one before it, the remaining edges are not
            // tried; the first edge has no predecessor to compare with.
            if (k > 0 && bytes > previous)
                break;
            previous = bytes;
        }
    }
    numBytes = bestBytes;
    return true;
}

bool CntZImage::Writer::computeSize(double maxError, bool zPartOnly, SizeRecord& record, std::uint32_t& total) const {
    // Written as a negation so that a NaN error is refused too.
    if (!(maxError >= 0)) {
        fail(SIZE_PREFIX, "negative maximum error");
        return false;
    }
    std::int64_t bytes = HEADER_BYTES;
    if (!zPartOnly) {
        float cntMin = 0, cntMax = 0;
        if (!computeCntStats(0, image.height_, 0, image.width_, cntMin, cntMax))
            return false;
        // A 0 x 0 grid tells writePart that the count part has no tiles: it is then the coded mask
        // if the byte count is above 0, or empty if the image has one constant count.
        record.cntTilesVert = record.cntTilesHori = 0;
        record.cntMaxValue = cntMax;
        std::int64_t n = 0;
        // For a constant count n stays 0, and cntMaxValue in the part's fields carries the value.
        if (cntMin == cntMax) {
            record.countsFractional = fractionOf(cntMax) > FRACTIONAL_COUNT;
        } else {
            double worst = 0;
            const std::size_t pixels = static_cast<std::size_t>(image.getSize());
            for (std::size_t k = 0; k < pixels; ++k)
                worst = std::max(worst, fractionOf(image.data_[k].cnt));
            record.countsFractional = worst > FRACTIONAL_COUNT;
            // Whole counts from 0 to 1 need one bit per pixel, so the run-length coded mask
            // replaces the tiles.
            if (!record.countsFractional && cntMin == 0 && cntMax == 1) {
                const BitMask mask = validityMask();
                RLE rle;
                n = static_cast<std::int64_t>(rle.encodedLength(mask.data(), mask.size()));
            } else {
                int vert = 0, hori = 0;
                if (!findTiling(false, 0, record.countsFractional, vert, hori, n, record.cntMaxValue)) {
                    fail(SIZE_PREFIX, "find cnt tiling failed");
                    return false;
                }
                record.cntTilesVert = vert;
                record.cntTilesHori = hori;
            }
        }
        // The clamp only keeps the cast in range; the total below uses the full n, so an oversized
        // part still fails the limit check.
        record.cntNumBytes = static_cast<std::int32_t>(std::min<std::int64_t>(n, MAX_BLOB_BYTES));
        bytes += PART_FIELD_BYTES + n;
    }
    int vert = 0, hori = 0;
    std::int64_t n = 0;
    float maxValue = 0;
    // Z tiles do not look at countsFractional, so false is passed as a filler.
    if (!findTiling(true, maxError, false, vert, hori, n, maxValue)) {
        fail(SIZE_PREFIX, "find z tiling failed");
        return false;
    }
    // The smallest blob with both parts has a constant count and one single-byte z tile: 34 + 16 +
    // 0 + 16 + 1 = 67 bytes.
    bytes += PART_FIELD_BYTES + n;
    if (bytes > MAX_BLOB_BYTES) {
        fail(SIZE_PREFIX, "blob too large");
        return false;
    }
    // The error and the z fields are stored only after the size check has passed, while the count
    // fields above are replaced as soon as they are known.
    record.maxError = maxError;
    record.zTilesVert = vert;
    record.zTilesHori = hori;
    record.zNumBytes = static_cast<std::int32_t>(n);
    record.zMaxValue = maxValue;
    total = static_cast<std::uint32_t>(bytes);
    return true;
}

// The negated test marks a NaN count invalid as well, in line with the count > 0 test that selects
// z values.
BitMask CntZImage::Writer::validityMask() const {
    BitMask mask(image.width_, image.height_);
    const std::int64_t pixels = image.getSize();
    for (std::int64_t k = 0; k < pixels; ++k)
        if (!(image.data_[k].cnt > 0))
            mask.setInvalid(k);
    return mask;
}

// Fills exactly HEADER_BYTES: the 10-character type string without a terminator, four 32-bit
// integers and a double, 10 + 16 + 8 = 34. The callers advance their own position.
void CntZImage::Writer::writeHeader(unsigned char* at, double maxError) const {
    const std::string key = image.getTypeString();
    std::memcpy(at, key.data(), key.size());
    at += key.size();
    put(at, BLOB_VERSION);
    put(at, static_cast<std::int32_t>(image.type_));
    put(at, static_cast<std::int32_t>(image.height_));
    put(at, static_cast<std::int32_t>(image.width_));
    put(at, maxError);
}

// Writes the fields from the record first and the data after them, so the record must describe
// this image at this maxError. The caller's cursor moves only on success, though bytes behind it
// may already be overwritten on failure.
bool CntZImage::Writer::writePart(bool zPart, const SizeRecord& record, double maxError, unsigned char** cursor) const {
    const std::int32_t tilesVert = zPart ? record.zTilesVert : record.cntTilesVert;
    const std::int32_t tilesHori = zPart ? record.zTilesHori : record.cntTilesHori;
    const std::int32_t n = zPart ? record.zNumBytes : record.cntNumBytes;
    unsigned char* at = *cursor;
    put(at, tilesVert);
    put(at, tilesHori);
    put(at, n);
    put(at, zPart ? record.zMaxValue : record.cntMaxValue);
    unsigned char* const data = at;
    // The z part always has a grid; a count part without one falls through to the mask, or to no
    // data at all when n is 0.
    if (zPart || tilesVert != 0 || tilesHori != 0) {
        std::int64_t produced = 0;
        float ignored = 0;
        if (!writeTiles(zPart, zPart ? maxError : 0, record.countsFractional, tilesVert, tilesHori, &at, produced,
                        ignored)) {
            fail("Error in CntZImage::write(...): ", "encode to buffer failed");
            return false;
        }
    } else if (n > 0) {
        const BitMask mask = validityMask();
        RLE rle;
        std::uint8_t* code = nullptr;
        std::size_t length = 0;
        if (!rle.encode(mask.data(), mask.size(), &code, length)) {
            fail("Error in CntZImage::write(...): ", "encode to buffer failed");
            return false;
        }
        // Takes ownership of the array that encode allocated, so that each return below frees it.
        const std::unique_ptr<std::uint8_t[]> owned(code);
        if (length != static_cast<std::size_t>(n)) {
            fail("Error in CntZImage::write(...): ", "num bytes written differs from num bytes computed");
            return false;
        }
        std::memcpy(at, code, length);
        at += length;
    }
    if (at - data != n) {
        fail("Error in CntZImage::write(...): ", "num bytes written differs from num bytes computed");
        return false;
    }
    *cursor = at;
    return true;
}
