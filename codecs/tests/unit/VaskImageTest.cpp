/*
 * Checks the in-memory operations and the file form of CntZImage, a raster whose pixels pair a
 * count with a value. The tests fill their rasters with values derived from row and column, so a
 * wrong offset or a swapped axis shows up as a wrong number. Several refusals are checked twice,
 * by the returned false and by the exact text on standard output, which CapturedStdout collects
 * while it is in scope.
 */
#include "VaskSupport.h"

#include "vask/CntZImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using namespace vasktest;

// Pixel (r, c) holds count 1 and value 100 r + c.
CntZImage numbered(int width, int height) {
    // A value names its pixel only while rows are at most 100 wide: column 100 of row 0 would
    // equal column 0 of row 1.
    CntZImage image;
    EXPECT_TRUE(image.resize(width, height));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            image(r, c) = CntZ{1, static_cast<float>(100 * r + c)};
    return image;
}

TEST(VaskImage, CopiesAndSizesKeepOrRefuse) {
    CntZImage target = numbered(3, 2);
    const CntZImage empty;
    target = empty;
    EXPECT_EQ(target.getWidth(), 3) << "an empty source leaves the target unchanged";
    EXPECT_EQ(target.getPixel(1, 2).z, 102);
    CntZImage copy(target);
    // Called as a member: C++20's reversed candidate of the base-typed operator is ambiguous (clang).
    EXPECT_TRUE(copy.operator==(target));
    EXPECT_TRUE(copy.isCntZImage());
    // Six pixels of 8 bytes, a float count and a float value, plus 32 fixed bytes make 80.
    EXPECT_EQ(copy.getSizeInBytes(), 8 * 6 + 32);

    CapturedStdout out;
    EXPECT_FALSE(target.resize(0, 5));
    EXPECT_FALSE(target.resize(5, -1));
    EXPECT_EQ(out.text(), "") << "a size below 1 fails without a message";
    EXPECT_EQ(target.getWidth(), 3);
    // Unlike the two refusals above, this failure prints a line and leaves the image empty. (2^31
    // - 1) squared times 8 bytes is about 3.7e19, more than the 1.8e19 a 64-bit size can hold.
    EXPECT_FALSE(target.resize(INT32_MAX, INT32_MAX)) << "the byte count overflows";
    EXPECT_EQ(out.text(), "TImage::resize(...) failed\n");
    EXPECT_EQ(target.getSize(), 0);
}

TEST(VaskImage, GeometricHelpers) {
    const CntZImage ten = numbered(10, 10);
    CntZImage out;
    // The arguments are first row, row count, first column, column count, and the window is
    // clipped to the image: rows -2 to 2 become 0 to 2, columns 1 to 100 become 1 to 9. Output
    // pixel (2, 8) is therefore source pixel (2, 9), value 209.
    ASSERT_TRUE(ten.crop(-2, 5, 1, 100, out));
    EXPECT_EQ(out.getWidth(), 9);
    EXPECT_EQ(out.getHeight(), 3);
    EXPECT_EQ(out.getPixel(0, 0).z, 1);
    EXPECT_EQ(out.getPixel(2, 8).z, 209);
    EXPECT_FALSE(ten.crop(10, 5, 0, 5, out)) << "no row left";
    EXPECT_FALSE(ten.crop(0, 0, 0, 5, out));

    const CntZImage three = numbered(3, 3);
    const CntZ border{0, -1};
    // The first two widths add rows and the last two add columns: 3 + 1 + 1 = 5 high, 3 + 2 + 2 =
    // 7 wide.
    ASSERT_TRUE(three.addFrame(1, 1, 2, 2, border, out));
    EXPECT_EQ(out.getWidth(), 7);
    EXPECT_EQ(out.getHeight(), 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) {
            const bool inside = r >= 1 && r <= 3 && c >= 2 && c <= 4;
            EXPECT_EQ(out.getPixel(r, c).z, inside ? 100.0f * (r - 1) + (c - 2) : -1.0f) << r << "," << c;
        }
    {
        CapturedStdout text;
        // Passing 20000 only warns here: the call succeeds and the frame is built. The file reader
        // below refuses the same width.
        ASSERT_TRUE(three.addFrame(0, 0, 19998, 0, border, out));
        EXPECT_EQ(text.text(), "Warning in TImage< Element >::addFrame(...): new image dimensions are larger than "
                               "20000: width = 20001, height = 3\n");
        EXPECT_EQ(out.getWidth(), 20001);
    }

    // With width 2 and height 3, row 3 and column 2 are the first indices past the end.
    CntZImage rows = numbered(2, 3);
    rows.fillRow(3, border);
    rows.fillCol(2, border);
    EXPECT_TRUE(rows.operator==(numbered(2, 3))) << "indices outside the image change nothing";
    // Rows 0 and 2 trade places and the middle row of the odd height stays.
    rows.flipUp();
    EXPECT_EQ(rows.getPixel(0, 1).z, 201);
    EXPECT_EQ(rows.getPixel(1, 1).z, 101);
    EXPECT_EQ(rows.getPixel(2, 1).z, 1);
}

TEST(VaskImage, RangesCompareValuePerCount) {
    CntZImage image = numbered(3, 1);
    image(0, 0) = CntZ{2, 10}; // 5
    image(0, 1) = CntZ{1, 3};
    image(0, 2) = CntZ{4, 40}; // 10
    CntZ lo{}, hi{};
    ASSERT_TRUE(image.getRange(lo, hi));
    EXPECT_EQ(lo.z, 3);
    EXPECT_EQ(hi.z, 40);
    // The last argument is the pixel to leave out: without {1, 3} the low end moves up to {2, 10}.
    ASSERT_TRUE(image.getRangeFromValidData(lo, hi, CntZ{1, 3}));
    EXPECT_EQ(lo.z, 10);
    EXPECT_EQ(hi.z, 40);

    CntZImage invalid = numbered(2, 2);
    invalid.fill(CntZ{0, 0});
    invalid(0, 0) = CntZ{0, 0};
    // Still true with nothing valid; lo and hi are overwritten, not left at the counts and values
    // found above.
    ASSERT_TRUE(invalid.getRangeFromValidData(lo, hi, CntZ{0, 0}));
    EXPECT_EQ(lo.cnt, 0);
    EXPECT_EQ(hi.z, 0) << "every pixel skipped: both are the first pixel";
    const CntZImage none;
    EXPECT_FALSE(none.getRange(lo, hi));
}

TEST(VaskImage, TheFileRoundTripsAndRefusesOtherFiles) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / "image.timg").string();
    const CntZImage original = numbered(5, 4);
    ASSERT_TRUE(original.write(path));
    CntZImage back;
    ASSERT_TRUE(back.read(path));
    EXPECT_TRUE(back.operator==(original));
    const auto bytes = testsupport::readFileBytes(path);
    EXPECT_EQ(bytes.size(), 10u + 16 + 8 * 20) << "type string without terminator, four numbers, the pixels";

    auto writeHeader = [&](const std::string& name, const std::string& type, std::int32_t height, std::int32_t width,
                           std::size_t pixels) {
        const std::string file = (dir.path() / name).string();
        std::ofstream out(file, std::ios::binary);
        // Height precedes width in the file, the reverse of the argument order of resize.
        const std::int32_t fields[4] = {4, 8, height, width};
        out.write(type.data(), static_cast<std::streamsize>(type.size()));
        out.write(reinterpret_cast<const char*>(fields), sizeof(fields));
        const std::vector<char> zeros(pixels * 8, 0);
        out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
        std::string line;
    };
    // The last header but one sits exactly on the limit of 20000, so it draws no size message and
    // fails on its data, 3 pixels out of 400 million.
    const Case cases[] = {
        {"another type", writeHeader("other", "ByteImage ", 2, 2, 4),
         "TImage::read( ... ): image is of type ByteImage , not of type CntZImage \n"},
        {"too wide", writeHeader("wide", "CntZImage ", 1, 20001, 0),
         "TImage::read( ... ): image too large, width or height > 20,000\n"},
        {"no rows", writeHeader("flat", "CntZImage ", 0, 3, 0), ""},
        {"pixels missing", writeHeader("short", "CntZImage ", 20000, 20000, 3), ""},
        {"no file", (dir.path() / "missing").string(),
         "TImage::read( ... ): cannot open file \"" + (dir.path() / "missing").string() + "\"\n"},
    };
    for (const Case& c : cases) {
        CntZImage image = numbered(2, 2);
        CapturedStdout out;
        EXPECT_FALSE(image.read(c.file)) << c.what;
        EXPECT_EQ(out.text(), c.line) << c.what;
    }
}

} // namespace
