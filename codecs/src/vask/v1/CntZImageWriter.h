#pragma once

#include "vask/CntZImage.h"
#include "vask/v1/BitMask.h"

#include <cstdint>
#include <vector>

// The blob writer of one image. Sizing and writing run the same tile code: a null cursor only
// counts, so every size it predicts is the size it writes.
//
// Row and column ranges are half-open; tile grids of R x C name R full tile rows of height / R
// rows plus a remainder row of height % R rows (columns likewise).
class CntZImage::Writer {
public:
    explicit Writer(const CntZImage& image);

    // The fixed fields before the two parts: type string, version, type, height, width, maxError.
    static constexpr std::size_t HEADER_BYTES = 34;
    static constexpr std::size_t PART_FIELD_BYTES = 16;

    // Fills the record step by step; total is the blob size.
    bool computeSize(double maxError, bool zPartOnly, SizeRecord& record, std::uint32_t& total) const;
    void writeHeader(unsigned char* at, double maxError) const;
    // The part's four fields and its data at the cursor; the cursor advances by 16 + n.
    bool writePart(bool zPart, const SizeRecord& record, double maxError, unsigned char** cursor) const;

    bool findTiling(bool zPart, double maxError, bool countsFractional, int& tilesVert, int& tilesHori,
                    std::int64_t& numBytes, float& maxValue) const;
    bool writeTiles(bool zPart, double maxError, bool countsFractional, int tilesVert, int tilesHori,
                    unsigned char** cursor, std::int64_t& numBytes, float& maxValue) const;
    bool computeCntStats(int row0, int row1, int col0, int col1, float& cntMin, float& cntMax) const;
    bool computeZStats(int row0, int row1, int col0, int col1, float& zMin, float& zMax, int& validCount) const;
    bool writeCntTile(unsigned char** cursor, std::int64_t& numBytes, int row0, int row1, int col0, int col1,
                      float cntMin, float cntMax, bool countsFractional) const;
    bool writeZTile(unsigned char** cursor, std::int64_t& numBytes, int row0, int row1, int col0, int col1,
                    int validCount, float zMin, float zMax, double maxError) const;
    // 1, 2 or 4: the narrowest of signed 8-bit, signed 16-bit and float that holds v.
    static int offsetByteCount(float value);
    // Bit 1 where the count is above 0.
    BitMask validityMask() const;

private:
    const CntZImage& image;
    // Quantised integers of the tile being sized or written.
    mutable std::vector<std::uint32_t> scratch;
};
