#pragma once

#include "vask/v2/BitMask.h"
#include "vask/v2/BitStuffer2.h"
#include "vask/v2/HuffmanCoder.h"

#include <cstdint>
#include <vector>

namespace VaskNS {

// Element type codes, stored in the blob.
enum DataType : std::int32_t {
    DT_CHAR = 0,
    DT_BYTE = 1,
    DT_SHORT = 2,
    DT_USHORT = 3,
    DT_INT = 4,
    DT_UINT = 5,
    DT_FLOAT = 6,
    DT_DOUBLE = 7,
};

// The encoder state of one entry-point call: the mask, given once, then per band a measuring
// that fixes the header and every choice (tile size, raw sweep, Huffman table), and the write
// that follows those choices. Measuring and writing run the same tiling pass; without an output
// position it only counts.
//
// Blob: 62-byte header, int32 mask length + run-length coded mask, then (when some valid cells
// differ) the raw-sweep byte and either the valid values or the encoded section. Tiles of
// tileSize x tileSize cells: a header byte (mode | (j0 / 8) % 16 << 2 | reduction code << 6)
// and a payload; modes 0 raw, 1 offsets, 2 zero, 3 constant.
class Vask2 {
public:
    static constexpr std::int32_t VERSION = 3;
    static constexpr std::int32_t HEADER_BYTES = 62;
    static constexpr std::int32_t CHECKSUM_OFFSET = 10;
    static constexpr std::int32_t CHECKSUM_START = 14;

    struct Header {
        std::int32_t version = VERSION;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t validCount = 0;
        std::int32_t tileSize = 8;
        std::int32_t blobLength = 0;
        std::int32_t dataType = 0;
        double minValue = 0;
        double maxValue = 0;
        double maxError = 0;
    };

    virtual ~Vask2();

    // Without mask bits every cell is valid. False when the mask cannot be sized.
    bool setGrid(int width, int height, const std::uint8_t* maskBits);
    bool setMask(const BitMask& mask);

    // The blob length, 0 on failure.
    template <class T> std::uint32_t measureBand(const T* values, double maxError, bool maskFlag);
    // The whole blob of the band just measured, checksum included; false when a written size
    // differs from the measured one.
    template <class T> bool writeBand(const T* values, std::uint8_t* blob);

    template <class T>
    bool encodeTiles(const T* values, std::uint8_t** position, std::int64_t& byteCount, double& bandMin,
                     double& bandMax);
    void emitHeader(std::uint8_t** position) const;
    bool emitMask(std::uint8_t** position) const;

    const Header& getHeader() const { return header; }
    bool isRawSweep() const { return rawSweep; }

    // Fletcher-32 over 16-bit words, high byte first, in blocks of 359 words.
    static std::uint32_t computeChecksum(const std::uint8_t* bytes, std::size_t length);

private:
    template <class T, class Visit>
    void forEachValidCell(const T* values, int i0, int i1, int j0, int j1, Visit&& visit) const;
    template <class T, class Visit> bool forEachErrorBin(const T* values, Visit&& visit) const;
    template <class T> void fillHistogram(const T* values, std::vector<std::int32_t>& histogram) const;
    template <class T> bool encodeCells(const T* values, std::uint8_t** position) const;
    template <class T>
    bool encodeTile(const T* values, int i0, int i1, int j0, int j1, std::uint8_t*& at, std::int64_t& tileBytes,
                    double& bandMin, double& bandMax);
    bool allValid() const { return static_cast<std::int64_t>(header.validCount) == cellCount(); }
    std::int64_t cellCount() const { return static_cast<std::int64_t>(header.width) * header.height; }

    BitMask mask;
    Header header;
    double quantLimit = 0;
    BitStuffer2 stuffer;
    bool writeMask = true;
    bool rawSweep = false;
    std::uint32_t maskLength = 0;
    HuffmanCoder huffman;
    std::int64_t huffmanBytes = 0;
    // Per-tile scratch.
    std::vector<std::uint32_t> offsets;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sortedOffsets;
};

} // namespace VaskNS
