/*
 * Pins down the bytes CntZImage writes for a given maximum error, and that they decode to the
 * right raster. Small images are compared with blobs assembled by hand from a 34-byte header, a
 * count part and a z part, each part being 16 bytes of fields followed by its data. Larger ones go
 * through blobOf and then to an outside reader, whose JSON reports counts, values and tile layout.
 * Fixed offsets such as 34 + 16 follow from that layout, so a change to header or appendPart has
 * to be carried through to them.
 */
#include "VaskSupport.h"

#include "vask/CntZImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace vasktest;

// Copies the value's bytes in host order. The type decides how many bytes are added, which is why
// header names it explicitly for its integer literals.
template <class T> void append(Bytes& out, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

// The result is 10 + 4 * 4 + 8 = 34 bytes, the offset at which the tests look for the count part.
// Height comes first, whereas imageOf takes width first.
Bytes header(int height, int width, double maxError) {
    Bytes out{'C', 'n', 't', 'Z', 'I', 'm', 'a', 'g', 'e', ' '};
    append<std::int32_t>(out, 11);
    append<std::int32_t>(out, 8);
    append<std::int32_t>(out, height);
    append<std::int32_t>(out, width);
    append<double>(out, maxError);
    return out;
}

// The four fields take 16 bytes, so in the count part n lies at 34 + 8 and the data starts at 34 +
// 16. n counts the data bytes alone, without the fields.
void appendPart(Bytes& out, std::int32_t rows, std::int32_t cols, std::int32_t n, float maxValue, const Bytes& data) {
    append(out, rows);
    append(out, cols);
    append(out, n);
    append(out, maxValue);
    out.insert(out.end(), data.begin(), data.end());
}

// An invalid pixel becomes {0, 0} and its input value is dropped, so tests can pass arbitrary
// values there. Both vectors are row by row and need width * height entries.
CntZImage imageOf(int width, int height, const std::vector<double>& values, const std::vector<std::uint8_t>& valid) {
    CntZImage image;
    EXPECT_TRUE(image.resize(width, height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const std::size_t k = static_cast<std::size_t>(r) * width + c;
            image(r, c) = valid[k] ? CntZ{1, static_cast<float>(values[k])} : CntZ{0, 0};
        }
    return image;
}

// The entity the encoder writes: the blob plus the slack, which stays zero.
Bytes blobOf(CntZImage& image, double maxError) {
    // The buffer has to exist before write runs, so its size comes from the computation. write
    // then advances the cursor by what it wrote, which lets the two be compared.
    const unsigned int size = image.computeNumBytesNeededToWrite(maxError, false);
    EXPECT_GT(size, 0u);
    Bytes out(size + CntZImage::numExtraBytesToAllocate(), 0);
    unsigned char* cursor = out.data();
    EXPECT_TRUE(image.write(&cursor, maxError, true, false));
    EXPECT_EQ(static_cast<std::size_t>(cursor - out.data()), size) << "the computed size is the written size";
    return out;
}

// 34 bytes of header, 16 for a count part without data and 16 + 2 for the z part add up to 68;
// three zero bytes of slack follow. A count part whose counts are all equal carries the count in
// its maximum field and has no tiles.
TEST(VaskV1Blob, OnePixelIsTheHandComputedBlob) {
    CntZImage image = imageOf(1, 1, {5.0}, {1});
    Bytes expected = header(1, 1, 0.5);
    appendPart(expected, 0, 0, 0, 1.0f, {});
    appendPart(expected, 1, 1, 2, 5.0f, {0x83, 0x05});
    ASSERT_EQ(expected.size(), 68u);
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(blobOf(image, 0.5), expected);
}

TEST(VaskV1Blob, CountPartFormsFollowTheCounts) {
    // Every count 0: a constant count part, one empty z tile, and no search beyond 1 x 1.
    CntZImage empty = imageOf(64, 64, std::vector<double>(64 * 64, 3.0), std::vector<std::uint8_t>(64 * 64, 0));
    // The input value 3.0 leaves no trace, since imageOf stores {0, 0} for invalid pixels: both
    // maxima are 0 and the z data is a single byte.
    Bytes expected = header(64, 64, 0.5);
    appendPart(expected, 0, 0, 0, 0.0f, {});
    appendPart(expected, 1, 1, 1, 0.0f, {0x02});
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(blobOf(empty, 0.5), expected);

    // Counts 0 and 1 only: the run-length coded validity mask.
    std::vector<std::uint8_t> valid(16, 1);
    // Four invalid pixels followed by twelve valid ones, highest bit first, give the mask bytes
    // 0x0F 0xFF inside the coded data.
    std::fill(valid.begin(), valid.begin() + 4, 0);
    CntZImage firstRow = imageOf(4, 4, std::vector<double>(16, 2.0), valid);
    const Bytes blob = blobOf(firstRow, 0.5);
    Bytes countPart;
    appendPart(countPart, 0, 0, 6, 1.0f, {0x02, 0x00, 0x0F, 0xFF, 0x00, 0x80});
    // Only the 22 bytes of the count part, 16 of fields and 6 of data, are compared; the z part
    // behind them is not looked at.
    EXPECT_TRUE(std::equal(countPart.begin(), countPart.end(), blob.begin() + 34));

    // Counts of other values: tiles of their own, read back exactly.
    CntZImage counts;
    ASSERT_TRUE(counts.resize(20, 20));
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            counts(r, c) = CntZ{static_cast<float>((r * c) % 5), 1.0f};
    const auto read = readVask1({blobOf(counts, 0.5)});
    // readWith returns an empty array when the reader fails, so the size has to be asserted before
    // an entry is indexed.
    ASSERT_EQ(read.size(), 1u);
    for (int k = 0; k < 400; ++k)
        EXPECT_EQ(read[0]["counts"][k].get<double>(), (k / 20) * (k % 20) % 5) << k;
}

// Readers round a count with a truncating conversion, (int)(cnt + 0.5): -1 comes back as 0, so
// negative counts make the counts fractional and their tile raw; a count whose conversion leaves
// the int range has no rounded value and is stored raw too.
TEST(VaskV1Blob, CountsTheReadersCannotRoundAreStoredRaw) {
    const auto imageOfCounts = [](const std::vector<float>& counts) {
        CntZImage image;
        EXPECT_TRUE(image.resize(2, 2));
        for (int k = 0; k < 4; ++k)
            image.getData()[k] = CntZ{counts[k], 0.0f};
        return image;
    };
    // A raw tile is one flag byte and four 4-byte floats, hence 17. The z part shrinks to one byte
    // because every z is 0, even though three counts are positive.
    CntZImage negative = imageOfCounts({-1, 2, 2, 2});
    Bytes expected = header(2, 2, 0.5);
    Bytes raw{0x00};
    for (const float cnt : {-1.0f, 2.0f, 2.0f, 2.0f})
        append(raw, cnt);
    appendPart(expected, 1, 1, 17, 2.0f, raw);
    appendPart(expected, 1, 1, 1, 0.0f, {0x02});
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(blobOf(negative, 0.5), expected);

    struct Case {
        std::vector<float> counts;
        std::uint8_t flag;
        std::int32_t bytes;
    };
    // 3e9 lies beyond the int limit of about 2.147e9. Floats of that size are 256 apart, so adding
    // 256 gives the next one up and keeps the four counts from being all equal.
    const Case cases[] = {
        {{-2, 0, 0, 0}, 0x00, 17},
        {{3e9f, 3e9f + 256, 3e9f, 3e9f}, 0x00, 17},
        {{-3e9f, -3e9f + 256, -3e9f, -3e9f}, 0x00, 17},
        // Whole counts from 0 up: an 8-bit offset of 0 and a block of 2-bit integers.
        {{0, 2, 2, 2}, 0x81, 5},
    };
    for (const Case& c : cases) {
        CntZImage image = imageOfCounts(c.counts);
        const Bytes blob = blobOf(image, 0.5);
        std::int32_t n = 0;
        // Offset 42 is not a multiple of 4, so the field is copied out instead of being read
        // through an int pointer.
        std::memcpy(&n, blob.data() + 34 + 8, 4);
        EXPECT_EQ(n, c.bytes) << c.counts[0];
        EXPECT_EQ(blob[34 + 16], c.flag) << c.counts[0];
    }
}

TEST(VaskV1Blob, ANegativeMaximumErrorIsRefused) {
    CntZImage image = imageOf(2, 2, {1, 2, 3, 4}, {1, 1, 1, 1});
    CapturedStdout out;
    EXPECT_EQ(image.computeNumBytesNeededToWrite(-0.5, false), 0u);
    // NaN compares false with everything, so a plain test for less than zero would let it through;
    // it has to be refused with the same line.
    EXPECT_EQ(image.computeNumBytesNeededToWrite(std::nan(""), false), 0u);
    Bytes buffer(256, 0);
    unsigned char* cursor = buffer.data();
    // write reports through the size computation, which is why the same line is expected a third
    // time.
    EXPECT_FALSE(image.write(&cursor, -0.5, true, false));
    const std::string line = "Error in CntZImage::computeNumBytesNeededToWrite(...): negative maximum error\n";
    EXPECT_EQ(out.text(), line + line + line);
}

TEST(VaskV1Blob, WritingRefusesNoOutputAndNoPixels) {
    CntZImage none;
    CapturedStdout out;
    unsigned char* null = nullptr;
    // This call has neither output nor pixels, yet only the output is reported: that check comes
    // first. The next call has an output and reaches the second one.
    EXPECT_FALSE(none.write(&null, 0.5, false, false));
    Bytes buffer(64, 0);
    unsigned char* cursor = buffer.data();
    EXPECT_FALSE(none.write(&cursor, 0.5, false, false));
    EXPECT_EQ(out.text(), "Error in CntZImage::write(...): output stream not ok\n"
                          "Error in CntZImage::write(...): no data to write\n");
}

// Found by fuzzing: counts and values that are not numbers are stored raw, never quantised.
TEST(VaskV1Blob, CountsAndValuesThatAreNotNumbersAreStoredRaw) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CntZImage image;
    ASSERT_TRUE(image.resize(4, 3));
    for (int k = 0; k < 12; ++k)
        image.getData()[k] = CntZ{k % 3 == 0 ? 1.0f : 2.0f, k * 1.5f};
    image.getData()[1].cnt = nan;
    image.getData()[4].z = nan;
    image.getData()[7].z = inf;
    for (const double maxError : {0.0, 0.5, 0.1}) {
        const Bytes blob = blobOf(image, maxError);
        // The first field of the count part is its number of tile rows; 1 means a single tile, so
        // the offsets used below hold.
        std::int32_t countTiles = 0;
        std::memcpy(&countTiles, blob.data() + 34, 4);
        ASSERT_EQ(countTiles, 1);
        EXPECT_EQ(blob[34 + 16], 0) << "the count tile is raw";
        float count = 0;
        // Past header, part fields and flag byte, one 4-byte count is skipped to reach pixel 1,
        // whose count was set to NaN. NaN never equals itself, so the check uses isnan.
        std::memcpy(&count, blob.data() + 34 + 16 + 1 + 4, 4);
        EXPECT_TRUE(std::isnan(count)) << "the second count comes back as it was";
    }
}

TEST(VaskV1Blob, TheFileFormWritesTheSameBlob) {
    const auto values = seededValues(33, 21, -40, 90, 3, 7);
    CntZImage image = imageOf(33, 21, values, validityBytes(Validity::TenPercentInvalid, 33, 21, 7));
    Bytes blob = blobOf(image, 0.1);
    // The file form writes no slack, so the three trailing bytes that blobOf adds are cut off
    // before comparing.
    blob.resize(blob.size() - 3);
    testsupport::TempDir dir;
    const auto path = dir.path() / "image.blob";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(image.write(file, 0.1, false, false));
    // Closing flushes the buffered bytes; reading the path earlier could find a shorter file.
    std::fclose(file);
    EXPECT_EQ(testsupport::readFileBytes(path), blob);
}

TEST(VaskV1Blob, RemainderTilesAreWrittenAndTheBestEdgeWins) {
    // Constant 8 x 8 blocks on 70 x 70: the 8-pixel edge (8 x 8 tiles and a remainder of 6) is best.
    std::vector<double> values;
    // The nine multiples of 37 modulo 101 are all different, as are those of 53 modulo 89, so
    // neighbouring blocks differ and a tile reaching across a block edge is not constant.
    for (int r = 0; r < 70; ++r)
        for (int c = 0; c < 70; ++c)
            values.push_back((r / 8) * 37 % 101 + (c / 8) * 53 % 89);
    CntZImage image = imageOf(70, 70, values, std::vector<std::uint8_t>(70 * 70, 1));
    const auto read = readVask1({blobOf(image, 0.5)});
    ASSERT_EQ(read.size(), 1u);
    // The reported tile counts leave out the remainder: 70 = 8 * 8 + 6 gives 8 full tiles per
    // side, but 9 * 9 = 81 tiles are written.
    EXPECT_EQ(read[0]["z"]["tilesVert"], 8);
    EXPECT_EQ(read[0]["z"]["tilesHori"], 8);
    EXPECT_EQ(read[0]["zTileModes"].size(), 81u) << "8 x 8 tiles, the remainder row and column of 6 pixels";
    for (std::size_t k = 0; k < values.size(); ++k)
        EXPECT_EQ(read[0]["values"][k].get<double>(), values[k]) << k;
}

TEST(VaskV1Blob, TheSearchGoesOnPastAFirstEdgeWorseThanOneTile) {
    // Constant 11 x 11 blocks of 0 and 3 on 70 x 70: one tile takes 1230 bytes, 8-pixel tiles more
    // (72 of 81 cross a block edge), the 6 x 6 tiles of 11 pixels and their remainder of 4 are all
    // constant.
    std::vector<double> values;
    // The values 0 and 3 need 2 bits per pixel in a single tile, and 4900 pixels then take 1225 of
    // the 1230 bytes.
    for (int r = 0; r < 70; ++r)
        for (int c = 0; c < 70; ++c)
            values.push_back((r / 11 + c / 11) % 2 * 3);
    CntZImage image = imageOf(70, 70, values, std::vector<std::uint8_t>(70 * 70, 1));
    const auto read = readVask1({blobOf(image, 0.5)});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["z"]["tilesVert"], 6);
    EXPECT_EQ(read[0]["z"]["tilesHori"], 6);
    // With one byte for a tile of zeros and two for a constant one, as in the small blobs above,
    // 25 tiles of 0 and 24 of 3 take 73 bytes.
    EXPECT_LT(read[0]["z"]["numBytes"], 100);
}

struct Kind {
    const char* name;
    double lo, hi;
    bool integral;
};

TEST(VaskV1Blob, TheReferenceReaderRestoresEveryValidPixelWithinTheMaximumError) {
    const Kind kinds[] = {{"grey8", 0, 255, true}, {"grey16", 0, 65535, true}, {"float32", -1000, 2500, false}};
    const Validity validities[] = {Validity::All, Validity::None, Validity::TenPercentInvalid,
                                   Validity::FirstRowInvalid};
    const int width = 45, height = 37;
    struct Case {
        std::string what;
        std::vector<double> values;
        std::vector<std::uint8_t> valid;
        double maxError;
    };
    // Entry n of cases, blobs and the reader's answer belong together. Two integral kinds with 4
    // errors and one float kind with 3, each under 4 validities, give 44 cases, all read in one
    // run of the script.
    std::vector<Case> cases;
    std::vector<Bytes> blobs;
    std::uint32_t seed = 1;
    for (const Kind& kind : kinds)
        for (const double maxError :
             kind.integral ? std::vector<double>{0.0, 0.5, 0.7, 2.9} : std::vector<double>{0.0, 0.5, 0.1})
            for (const Validity validity : validities) {
                Case c{std::string(kind.name) + " at " + std::to_string(maxError) + ", " + nameOf(validity),
                       seededValues(width, height, kind.lo, kind.hi, (kind.hi - kind.lo) / 50, seed),
                       validityBytes(validity, width, height, seed), maxError};
                ++seed;
                // The expected values are brought to what the image will hold before it is built.
                // Without the narrowing to float, the loss from double would count as coding
                // error, which shows most at a maximum error of 0.
                if (kind.integral)
                    for (double& v : c.values)
                        v = std::round(v);
                else
                    for (double& v : c.values)
                        v = static_cast<float>(v);
                CntZImage image = imageOf(width, height, c.values, c.valid);
                Bytes blob = blobOf(image, maxError);
                EXPECT_TRUE(std::all_of(blob.end() - 3, blob.end(), [](std::uint8_t b) { return b == 0; }));
                blobs.push_back(std::move(blob));
                cases.push_back(std::move(c));
            }
    const auto read = readVask1(blobs);
    ASSERT_EQ(read.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        const auto& r = read[n];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r["key"], "CntZImage ");
        // The reader stops at the end of the z part, so the three bytes of slack remain unread.
        EXPECT_EQ(r["bytesRead"].get<std::size_t>() + 3, blobs[n].size());
        EXPECT_EQ(r["maxError"].get<double>(), c.maxError);
        int worst = 0;
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            EXPECT_EQ(r["counts"][k].get<double>(), c.valid[k] ? 1.0 : 0.0) << k;
            if (!c.valid[k]) {
                EXPECT_TRUE(r["values"][k].is_null()) << k;
                continue;
            }
            const double restored = r["values"][k].get<double>();
            const double slack = std::abs(c.values[k]) * 6e-8; // half an ulp of the float value
            const bool within = std::abs(restored - c.values[k]) <= c.maxError + slack;
            // Counts the misses, despite its name; the loop gives up after the fourth so that one
            // broken case does not report all 1665 pixels.
            worst += within ? 0 : 1;
            EXPECT_TRUE(within) << k << ": " << c.values[k] << " came back as " << restored;
            if (worst > 3)
                break;
        }
        if (c.maxError == 0) {
            for (const auto& mode : r["zTileModes"]) {
                EXPECT_TRUE(mode == 0 || mode == 2) << "raw or empty tiles without an error budget";
            }
        }
    }
}

} // namespace
