/*
 * Encodes small rasters with the two-step blob API and checks the bytes, the status codes and what
 * a separate reader makes of them. Test values live as doubles in a Raster; encoded() turns them
 * into typed elements, asks for the size, fills a buffer of just that size and returns the blobs
 * of the bands back to back. readVask2 turns such byte strings into JSON, which the tests inspect
 * for tile modes, mask length and stored ranges. expectRestored() compares that JSON with the
 * doubles, so the doubles must already be values the element type can hold.
 */
#include "VaskSupport.h"

#include "vask/v2/Vask2Blob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace vasktest;
using nlohmann::json;

// A raster of any element type with its blobs; values come as doubles and are converted.
struct Raster {
    // Element type code and index into SIZES: 0 and 1 are signed and unsigned 8-bit, 2 and 3 the
    // 16-bit pair, 4 and 5 the 32-bit pair, 6 float and 7 double. It must be within 0 to 7 when
    // elements() is called.
    std::uint32_t dataType = 1;
    int width = 0, height = 0, bands = 1;
    std::vector<double> values;      // bands x height x width
    std::vector<std::uint8_t> valid; // empty: every cell valid

    // Casts the doubles one by one, so integer types cut the fraction: 7.9 becomes 7. A value
    // outside the range of an integer type has no defined result in C++, so callers bring it into
    // range first, as representable() does.
    Bytes elements() const {
        static constexpr int SIZES[] = {1, 1, 2, 2, 4, 4, 4, 8};
        Bytes out(values.size() * SIZES[dataType]);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const double v = values[k];
            std::uint8_t* at = out.data() + k * SIZES[dataType];
            auto put = [at](auto x) { std::memcpy(at, &x, sizeof(x)); };
            switch (dataType) {
            case 0: put(static_cast<std::int8_t>(v)); break;
            case 1: put(static_cast<std::uint8_t>(v)); break;
            case 2: put(static_cast<std::int16_t>(v)); break;
            case 3: put(static_cast<std::uint16_t>(v)); break;
            case 4: put(static_cast<std::int32_t>(v)); break;
            case 5: put(static_cast<std::uint32_t>(v)); break;
            case 6: put(static_cast<float>(v)); break;
            default: put(v); break;
            }
        }
        return out;
    }
    const std::uint8_t* validBytes() const { return valid.empty() ? nullptr : valid.data(); }
};

// The blobs of the raster; the measured size, the written size and the blob lengths agree.
Bytes encoded(const Raster& r, double maxError) {
    const Bytes data = r.elements();
    std::uint32_t size = 0;
    EXPECT_EQ(
        computeVask2BlobSize(data.data(), r.dataType, r.width, r.height, r.bands, r.validBytes(), maxError, &size), 0);
    // The buffer has no spare byte, so an encoder that needs more than was measured fails here. If
    // measuring fails, size stays 0 and the buffer is empty.
    Bytes out(size, 0xEE);
    std::int32_t written = -1;
    EXPECT_EQ(encodeVask2Blob(data.data(), r.dataType, r.width, r.height, r.bands, r.validBytes(), maxError, out.data(),
                              size, &written),
              0);
    EXPECT_EQ(static_cast<std::uint32_t>(written), size);
    return out;
}

json blobsOf(const Raster& r, double maxError) {
    // The reader gives one entry per byte string, hence read[0]. An empty answer becomes an empty
    // array, so a size check in the test fails before anything is indexed.
    const json read = readVask2({encoded(r, maxError)});
    return read.empty() ? json::array() : read[0]["blobs"];
}

template <class T> void append(Bytes& out, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

// The layout counted by hand: tag, integer, 4 more bytes, six integers, three doubles and a last
// integer make 6 + 4 + 4 + 24 + 24 + 4 = 66 bytes, which is also the fifth of the six integers. A
// single value needs no data after that.
TEST(VaskV2Blob, OneCellIsTheHandComputedBlob) {
    Raster r{1, 1, 1, 1, {7}, {}};
    Bytes expected{'V', 'a', 's', 'k', '2', ' '};
    append<std::int32_t>(expected, 3);
    expected.insert(expected.end(), {0xC0, 0x66, 0x45, 0x59});
    for (const std::int32_t field : {1, 1, 1, 8, 66, 1})
        append(expected, field);
    for (const double field : {0.5, 7.0, 7.0})
        append(expected, field);
    append<std::int32_t>(expected, 0);
    EXPECT_EQ(encoded(r, 0.5), expected);
}

// With no valid cell the stored minimum and maximum are 0 although the cells hold 3.5; with one
// value throughout, both are 3.5. Either way the blob ends after the 66 bytes of the hand-computed
// one.
TEST(VaskV2Blob, NoValidCellOrOneValueLeavesOutTheDataSection) {
    Raster none{6, 5, 4, 1, std::vector<double>(20, 3.5), std::vector<std::uint8_t>(20, 0)};
    Raster same{6, 5, 4, 1, std::vector<double>(20, 3.5), {}};
    const json blobs = readVask2({encoded(none, 0.1), encoded(same, 0.1)});
    ASSERT_EQ(blobs.size(), 2u);
    const json& a = blobs[0]["blobs"][0];
    const json& b = blobs[1]["blobs"][0];
    EXPECT_EQ(a["blobLength"], 66);
    EXPECT_EQ(a["validCount"], 0);
    EXPECT_EQ(a["minValue"], 0.0);
    EXPECT_EQ(a["maxValue"], 0.0);
    EXPECT_EQ(a["maskLength"], 0);
    EXPECT_EQ(b["blobLength"], 66);
    EXPECT_EQ(b["validCount"], 20);
    EXPECT_EQ(b["minValue"], 3.5);
    EXPECT_EQ(b["maxValue"], 3.5);
    EXPECT_TRUE(a["checksumOk"] && b["checksumOk"]);
}

TEST(VaskV2Blob, WrongParametersAreStatus2WithNothingWritten) {
    // 64 bytes cover the 4 x 4 one-byte rasters below. The 2^31 case claims 65536 * 16384 * 2
    // cells, so the count has to be rejected before the cells are read.
    const Bytes data(64, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withNaN(16, 1.0f);
    withNaN[5] = nan;
    std::vector<std::uint8_t> nanInvalid(16, 1);
    nanInvalid[5] = 0;
    std::uint32_t size = 99;
    // The 99 and the 0xEE fill below are marks that the rejected calls must leave in place; both
    // are checked once those calls are done.
    std::int32_t written = 99;
    Bytes out(64, 0xEE);
    struct Case {
        const char* what;
        const void* data;
        std::uint32_t type;
        int w, h, bands;
        double maxError;
    };
    const Case cases[] = {
        {"no data", nullptr, 1, 4, 4, 1, 0.5},
        {"type 8", data.data(), 8, 4, 4, 1, 0.5},
        {"width 0", data.data(), 1, 0, 4, 1, 0.5},
        {"height -1", data.data(), 1, 4, -1, 1, 0.5},
        {"no band", data.data(), 1, 4, 4, 0, 0.5},
        {"negative error", data.data(), 1, 4, 4, 1, -0.1},
        {"NaN error", data.data(), 1, 4, 4, 1, std::nan("")},
        {"2^31 elements", data.data(), 1, 65536, 16384, 2, 0.5},
        {"NaN in a valid cell", withNaN.data(), 6, 4, 4, 1, 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(computeVask2BlobSize(c.data, c.type, c.w, c.h, c.bands, nullptr, c.maxError, &size), 2) << c.what;
        EXPECT_EQ(encodeVask2Blob(c.data, c.type, c.w, c.h, c.bands, nullptr, c.maxError, out.data(), 64, &written), 2)
            << c.what;
    }
    EXPECT_EQ(computeVask2BlobSize(data.data(), 1, 4, 4, 1, nullptr, 0.5, nullptr), 2);
    EXPECT_EQ(encodeVask2Blob(data.data(), 1, 4, 4, 1, nullptr, 0.5, nullptr, 64, &written), 2);
    EXPECT_EQ(encodeVask2Blob(data.data(), 1, 4, 4, 1, nullptr, 0.5, out.data(), 0, &written), 2);
    EXPECT_EQ(encodeVask2Blob(data.data(), 1, 4, 4, 1, nullptr, 0.5, out.data(), 64, nullptr), 2);
    EXPECT_EQ(written, 99) << "status 2 touches no output";
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_EQ(computeVask2BlobSize(withNaN.data(), 6, 4, 4, 1, nanInvalid.data(), 0.5, &size), 0)
        << "an invalid cell may hold anything";
}

TEST(VaskV2Blob, ABufferOneByteShortIsStatus3AndEarlierBlobsStay) {
    Raster r{4, 24, 16, 2, seededValues(24, 16, -500, 500, 40, 3), {}};
    // Exactly 384 values must stand before the second band is appended, or its cells would shift.
    r.values.resize(24 * 16);
    const auto second = seededValues(24, 16, 0, 9000, 300, 4);
    r.values.insert(r.values.end(), second.begin(), second.end());
    const Bytes full = encoded(r, 0.5);
    const Bytes data = r.elements();
    // One byte less than both blobs need, so the first band fits and the second does not. The
    // reported length is then 0, although the first blob is in the buffer.
    Bytes out(full.size() - 1, 0);
    std::int32_t written = 7;
    EXPECT_EQ(encodeVask2Blob(data.data(), 4, 24, 16, 2, nullptr, 0.5, out.data(),
                              static_cast<std::uint32_t>(out.size()), &written),
              3);
    EXPECT_EQ(written, 0);
    std::int32_t firstLength = 0;
    // The blob length is at byte 30, after 6 + 4 + 4 bytes and four of the six integers.
    std::memcpy(&firstLength, full.data() + 30, 4);
    EXPECT_TRUE(std::equal(full.begin(), full.begin() + firstLength, out.begin())) << "the first band's blob stays";
}

// Checks every case asks of a blob list read back by the reference reader.
void expectRestored(const Raster& r, double maxError, const json& blobs, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(blobs.size(), static_cast<std::size_t>(r.bands));
    const bool integral = r.dataType <= 5;
    // Integers can be off by whole steps only: below 1 nothing may change, and 2.9 allows 2.
    // Floating types get the error as given.
    const double bound = !integral ? maxError : maxError < 1 ? 0 : std::floor(maxError);
    const std::size_t cells = static_cast<std::size_t>(r.width) * r.height;
    std::int64_t validCount = 0;
    for (std::size_t k = 0; k < cells; ++k)
        validCount += r.valid.empty() || r.valid[k] ? 1 : 0;
    int failures = 0;
    for (int b = 0; b < r.bands && failures < 4; ++b) {
        const json& blob = blobs[b];
        EXPECT_TRUE(blob["checksumOk"].get<bool>());
        EXPECT_EQ(blob["bytesRead"], blob["blobLength"]);
        EXPECT_EQ(blob["validCount"], validCount);
        EXPECT_EQ(blob["dataType"], r.dataType);
        if (b > 0) {
            EXPECT_EQ(blob["maskLength"], 0) << "the mask travels with the first blob only";
        }
        // The first valid cell replaces both start values. Without one they stay, which is why the
        // range is compared only if validCount > 0.
        double lo = std::numeric_limits<double>::max(), hi = -lo;
        for (std::size_t k = 0; k < cells && failures < 4; ++k) {
            const bool valid = r.valid.empty() || r.valid[k];
            EXPECT_EQ(blob["validity"][k].get<int>(), valid ? 1 : 0) << k;
            if (!valid)
                continue;
            const double original = r.values[b * cells + k];
            lo = std::min(lo, original);
            hi = std::max(hi, original);
            const double restored = blob["values"][k].get<double>();
            // Rounding to the 24 significant bits of a float can add up to about 6e-8 of the
            // value, so a cell of 1500 gets 0.00009 on top of the bound.
            const double slack = r.dataType == 6 ? std::abs(original) * 6e-8 : 0;
            if (std::abs(restored - original) > bound + slack) {
                ++failures;
                ADD_FAILURE() << "band " << b << " cell " << k << ": " << original << " came back as " << restored;
            }
            if (integral && restored != std::round(restored)) {
                ++failures;
                ADD_FAILURE() << "integer cell " << k << " came back as " << restored;
            }
        }
        if (validCount > 0) {
            EXPECT_EQ(blob["minValue"].get<double>(), lo);
            EXPECT_EQ(blob["maxValue"].get<double>(), hi);
        }
        if (blob.contains("tiles")) {
            for (const json& tile : blob["tiles"]) {
                EXPECT_EQ(tile["column"], tile["expectedColumn"]);
            }
        }
    }
}

// Gives a value that survives the cast in elements(). expectRestored() compares with it, so
// without this step the loss in the cast would look like an encoder error. For type 1, 300 becomes
// 255 and 12.5 becomes 13. Types 4 and 5 are rounded but not clamped, so their input has to be in
// range already.
double representable(std::uint32_t type, double v) {
    switch (type) {
    case 0: return std::clamp(std::round(v), -128.0, 127.0);
    case 1: return std::clamp(std::round(v), 0.0, 255.0);
    case 2: return std::clamp(std::round(v), -32768.0, 32767.0);
    case 3: return std::clamp(std::round(v), 0.0, 65535.0);
    case 4:
    case 5: return std::round(v);
    case 6: return static_cast<float>(v);
    default: return v;
    }
}

TEST(VaskV2Blob, TheReferenceReaderRestoresEveryTypeWithinTheMaximumError) {
    struct Range {
        double lo, hi;
    };
    const Range ranges[] = {{-128, 127}, {0, 255}, {-30000, 30000}, {0, 65535},
                            {-2e6, 3e6}, {0, 4e9}, {-1500, 1500},   {-1e5, 1e5}};
    const Validity validities[] = {Validity::All, Validity::None, Validity::TenPercentInvalid,
                                   Validity::FirstRowInvalid};
    // Neither side divides by 8, so the tiles at the right and lower edges are cut: 37 = 4 * 8 + 5
    // and 29 = 3 * 8 + 5.
    const int width = 37, height = 29;
    // All 120 cases, 6 * 4 * 4 for integers and 2 * 3 * 4 for floating types, are encoded first
    // and then read in a single call. Entry n of cases and of blobs belong together, so both lists
    // grow in the same step.
    std::vector<std::tuple<Raster, double, std::string>> cases;
    std::vector<Bytes> blobs;
    std::uint32_t seed = 100;
    for (std::uint32_t type = 0; type < 8; ++type) {
        const std::vector<double> errors =
            type <= 5 ? std::vector<double>{0.0, 0.5, 0.7, 2.9} : std::vector<double>{0.0, 0.5, 0.1};
        for (const double maxError : errors)
            for (const Validity validity : validities) {
                Raster r{type, width, height, 1 + static_cast<int>(seed % 3), {}, {}};
                for (int b = 0; b < r.bands; ++b) {
                    // The first band is nearly smooth, the later ones are rough: for type 1 the
                    // noise is 255 / 400 = 0.64 and then 255 / 20 = 12.75.
                    const double noise = (ranges[type].hi - ranges[type].lo) / (b == 0 ? 400 : 20);
                    for (const double v :
                         seededValues(width, height, ranges[type].lo, ranges[type].hi, noise, seed + b))
                        r.values.push_back(representable(type, v));
                }
                if (validity != Validity::All)
                    r.valid = validityBytes(validity, width, height, seed);
                ++seed;
                // Encoding has to come before the next statement, which moves r away.
                blobs.push_back(encoded(r, maxError));
                cases.emplace_back(std::move(r), maxError,
                                   "type " + std::to_string(type) + " at " + std::to_string(maxError) + ", " +
                                       nameOf(validity));
            }
    }
    const json read = readVask2(blobs);
    ASSERT_EQ(read.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const auto& [raster, maxError, what] = cases[n];
        expectRestored(raster, maxError, read[n]["blobs"], what);
        std::int64_t sum = 0;
        for (const json& blob : read[n]["blobs"])
            sum += blob["blobLength"].get<std::int64_t>();
        EXPECT_EQ(sum, static_cast<std::int64_t>(blobs[n].size())) << what;
    }
}

TEST(VaskV2Blob, IntegerErrorsBecomeWholeNumbersOfAtLeastOneHalf) {
    Raster r{4, 16, 16, 1, seededValues(16, 16, 0, 5000, 200, 9), {}};
    for (double& v : r.values)
        v = std::round(v);
    // An error of 0.5 already keeps integers exact, so 0.2 and 0.7 are both stored as 0.5. From 1
    // on the fraction is cut: 2.9 gives 2.
    for (const auto& [given, stored] : {std::pair{0.7, 0.5}, std::pair{2.9, 2.0}, std::pair{0.2, 0.5}}) {
        const json blobs = blobsOf(r, given);
        ASSERT_EQ(blobs.size(), 1u);
        EXPECT_EQ(blobs[0]["maxError"].get<double>(), stored) << given;
    }
}

TEST(VaskV2Blob, TileModesFollowTheValues) {
    // Float data without an error budget: all-zero tiles take one byte, the others are raw.
    Raster f{6, 32, 8, 1, std::vector<double>(32 * 8, 0.0), {}};
    // Fills the top row of the first 8 x 8 tile with 1.25 to 8.25. The three tiles to its right
    // stay zero, which gives mode 0 once and mode 2 three times.
    for (int c = 0; c < 8; ++c)
        f.values[c] = 1.25 + c;
    const json floats = blobsOf(f, 0);
    ASSERT_EQ(floats.size(), 1u);
    ASSERT_EQ(floats[0]["form"], "tiles");
    std::vector<int> modes;
    for (const json& t : floats[0]["tiles"])
        modes.push_back(t["mode"]);
    EXPECT_EQ(modes, (std::vector<int>{0, 2, 2, 2}));

    // A 0 .. 40000 tile at 0.5: raw for unsigned 16-bit, bit-stuffed at 16 bits for 32-bit integers.
    Raster wide{3, 8, 8, 1, {}, {}};
    // 64 values spread over 0 to 40000. At an error of 0.5 they span 40001 levels, which need 16
    // bits since 2^15 is 32768. That saves nothing over a 16-bit element but halves a 32-bit one.
    for (int k = 0; k < 64; ++k)
        wide.values.push_back(k * 40000.0 / 63);
    for (double& v : wide.values)
        v = std::round(v);
    const json u16 = blobsOf(wide, 0.5);
    wide.dataType = 4;
    const json i32 = blobsOf(wide, 0.5);
    ASSERT_EQ(u16.size(), 1u);
    ASSERT_EQ(i32.size(), 1u);
    EXPECT_NE(u16[0]["form"], "tiles") << "raw, as a tile or as the whole sweep";
    ASSERT_EQ(i32[0]["form"], "tiles");
    EXPECT_EQ(i32[0]["tiles"][0]["mode"], 1);
    EXPECT_EQ(i32[0]["tiles"][0]["bits"], 16);
}

TEST(VaskV2Blob, TileMinimaAreStoredInTheirNarrowestType) {
    struct Case {
        std::uint32_t type;
        double minimum;
        int code;
    };
    // What a code means depends on the type of the raster: 200 fits a byte and gets 3 for type 4
    // but 1 for type 2. For type 7, 2.5 is exact as a float and gets 1, while 0.1 is not and gets
    // 0.
    for (const Case c : {Case{4, 200, 3}, Case{4, -5, 2}, Case{7, 2.5, 1}, Case{7, 0.1, 0}, Case{6, 3.0, 2},
                         Case{6, -7.0, 1}, Case{6, 0.75, 0}, Case{2, -100, 2}, Case{2, 200, 1}}) {
        // A constant tile beside a zero tile.
        Raster r{c.type, 16, 8, 1, {}, {}};
        // The zero tile keeps the raster from being constant; a constant one has no data section
        // and so no tile to look at.
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 16; ++col)
                r.values.push_back(col < 8 ? c.minimum : 0);
        const json blobs = blobsOf(r, 0.01);
        ASSERT_EQ(blobs.size(), 1u);
        ASSERT_EQ(blobs[0]["form"], "tiles") << c.type << " " << c.minimum;
        EXPECT_EQ(blobs[0]["tiles"][0]["mode"], 3);
        EXPECT_EQ(blobs[0]["tiles"][0]["code"], c.code) << c.type << " " << c.minimum;
        EXPECT_EQ(blobs[0]["tiles"][0]["min"].get<double>(), c.minimum);
    }
}

TEST(VaskV2Blob, TileHeadersCarryTheirColumnAndTileSizeFollowsTheData) {
    // Nine columns make a full tile and one of a single column. The second starts at column 8 and
    // stores 8 / 8 = 1.
    Raster nine{5, 9, 4, 1, {}, {}};
    for (int k = 0; k < 36; ++k)
        nine.values.push_back(1000 + (k * 7919) % 613);
    const json a = blobsOf(nine, 0.5);
    ASSERT_EQ(a[0]["form"], "tiles");
    ASSERT_EQ(a[0]["tiles"].size(), 2u);
    EXPECT_EQ(a[0]["tiles"][1]["column"], 1);

    Raster wide{1, 136, 8, 1, {}, {}};
    for (int k = 0; k < 136 * 8; ++k)
        wide.values.push_back(k % 136 < 128 ? 10 : 20 + k % 3);
    const json b = blobsOf(wide, 1);
    ASSERT_EQ(b[0]["form"], "tiles");
    // The encoder picks the size, so the index is derived from it: tile 16 at size 8 or tile 8 at
    // size 16, both starting at column 128.
    const int tileSize = b[0]["tileSize"];
    EXPECT_EQ(b[0]["tiles"][128 / tileSize]["column"], 0) << "(128 / 8) mod 16";

    Raster smooth{6, 64, 64, 1, {}, {}};
    // Across a 16 x 16 tile the values differ by at most 0.15 + 0.30 = 0.45, so one value can
    // serve the whole tile within 0.5, and larger tiles mean fewer headers.
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            smooth.values.push_back(static_cast<float>(100 + r * 0.01 + c * 0.02));
    const json s = blobsOf(smooth, 0.5);
    EXPECT_EQ(s[0]["tileSize"], 16);

    Raster noise{7, 40, 30, 1, {}, {}};
    std::mt19937_64 random(5);
    for (int k = 0; k < 1200; ++k)
        noise.values.push_back(std::uniform_real_distribution<double>(-1e9, 1e9)(random));
    // A range of 2e9 in steps of 2e-6 gives 1e15 levels, about 50 bits a value, and the blob is
    // raw: 66 bytes, one byte for the sweep and 9600 of data.
    const json n = blobsOf(noise, 1e-6);
    EXPECT_EQ(n[0]["form"], "raw");
    EXPECT_EQ(n[0]["blobLength"], 66 + 1 + 8 * 1200);
}

TEST(VaskV2Blob, LosslessBytesCarryACodingByteAndMayBeHuffmanCoded) {
    // A random walk: small prediction errors over a wide range of values.
    Raster walk{1, 64, 48, 1, {}, {}};
    std::mt19937 random(11);
    int value = 128;
    for (int k = 0; k < 64 * 48; ++k) {
        // Steps by -2 to 2 and wraps at both ends. Adding 256 keeps the left side of % from going
        // negative, so 1 - 2 gives 255.
        value = (value + static_cast<int>(random() % 5) - 2 + 256) % 256;
        walk.values.push_back(value);
    }
    const json huffman = blobsOf(walk, 0.5);
    ASSERT_EQ(huffman.size(), 1u);
    EXPECT_EQ(huffman[0]["codingByte"], 1);
    EXPECT_EQ(huffman[0]["form"], "huffman");
    expectRestored(walk, 0.5, huffman, "unsigned walk");
    // Type and values change together, since 0 to 255 becomes -128 to 127, the range of type 0.
    // The differences between neighbours stay as they were, so Huffman coding is expected again.
    walk.dataType = 0;
    for (double& v : walk.values)
        v -= 128;
    const json signedWalk = blobsOf(walk, 0.5);
    EXPECT_EQ(signedWalk[0]["form"], "huffman");
    expectRestored(walk, 0.5, signedWalk, "signed walk");

    // With maxError 1 the tiles follow the raw-sweep byte directly.
    walk.dataType = 1;
    for (double& v : walk.values)
        v += 128;
    const json coarse = blobsOf(walk, 1);
    EXPECT_FALSE(coarse[0].contains("codingByte") && !coarse[0]["codingByte"].is_null());

    // Every prediction error of a row 1, 2, 3, ... is 1: one bin, no Huffman code, tiles.
    Raster row{1, 100, 1, 1, {}, {}};
    for (int k = 1; k <= 100; ++k)
        row.values.push_back(k);
    const json ramp = blobsOf(row, 0.5);
    EXPECT_EQ(ramp[0]["codingByte"], 0);
    EXPECT_EQ(ramp[0]["form"], "tiles");
}

TEST(VaskV2Blob, TheMaskTravelsInTheFirstOfSeveralBands) {
    Raster r{3, 20, 10, 2, {}, std::vector<std::uint8_t>(200, 1)};
    // Clears cells 0, 19, 38 and so on up to 171, ten in all, which leaves the 190 valid cells
    // expected below.
    for (int k = 0; k < 10; ++k)
        r.valid[static_cast<std::size_t>(k * 19)] = 0;
    for (int k = 0; k < 400; ++k)
        r.values.push_back((k * 31) % 1000);
    const json blobs = blobsOf(r, 0.5);
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_GT(blobs[0]["maskLength"], 0);
    // The second blob counts 190 valid cells but has no mask, so a reader must keep the mask of
    // the first to place them.
    EXPECT_EQ(blobs[1]["maskLength"], 0);
    EXPECT_EQ(blobs[1]["validCount"], 190);
    expectRestored(r, 0.5, blobs, "two bands");
}

} // namespace
