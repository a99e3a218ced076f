/*
 * Pins the byte layouts produced by the run-length coder, the two bit packers and the Huffman
 * coder, using inputs small enough to work out by hand. The helpers run a coder, check that the
 * size it predicts equals the size it writes, and return the bytes for comparison. Other cases
 * cover the inputs that the coders must refuse, such as empty data, tables that are too large and
 * codes that are too long.
 */
#include "VaskSupport.h"

#include "vask/RLE.h"
#include "vask/v1/BitStuffer.h"
#include "vask/v2/BitStuffer2.h"
#include "vask/v2/HuffmanCoder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vasktest::Bytes;

Bytes runLengthCode(const Bytes& input) {
    RLE rle;
    rle.minRunLength = 5;
    std::uint8_t* code = nullptr;
    std::size_t length = 0;
    EXPECT_TRUE(rle.encode(input.data(), input.size(), &code, length, true));
    // The coder allocates the code with new[] and leaves freeing it to the caller. Taking
    // ownership before the next check frees it on every path.
    const std::unique_ptr<std::uint8_t[]> owned(code);
    EXPECT_EQ(length, rle.encodedLength(input.data(), input.size())) << "the length is exact";
    return Bytes(code, code + length);
}

Bytes repeated(std::size_t n, std::uint8_t byte) {
    return Bytes(n, byte);
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(VaskRunLength, RunsNeedFiveEqualBytesAndBlocksSplitAt32767) {
    const std::uint8_t b = 0x5A, c = 0x11;
    struct Case {
        const char* what;
        Bytes input;
        Bytes code;
    };
    const Bytes five = repeated(5, b);
    // A block starts with a signed 16-bit count, low byte first. A positive count is followed by
    // that many literal bytes, a negative one by a single byte to repeat, and -32768 (00 80) ends
    // the code. F6 FF is -10. The 40000 equal bytes split into 01 80 = -32767 and BF E3 = -7233.
    // Five equal bytes on their own stay literal, but become a run when another byte follows them.
    const Case cases[] = {
        {"32 x FF", repeated(32, 0xFF), {0xE0, 0xFF, 0xFF, 0x00, 0x80}},
        {"10 equal", repeated(10, b), {0xF6, 0xFF, b, 0x00, 0x80}},
        {"5 equal stay literal", five, joined({{0x05, 0x00}, five, {0x00, 0x80}})},
        {"6 equal", repeated(6, b), {0xFA, 0xFF, b, 0x00, 0x80}},
        {"5 equal + 1 other", joined({five, {c}}), {0xFB, 0xFF, b, 0x01, 0x00, c, 0x00, 0x80}},
        {"one byte", {b}, {0x01, 0x00, b, 0x00, 0x80}},
        {"40000 equal", repeated(40000, b), {0x01, 0x80, b, 0xBF, 0xE3, b, 0x00, 0x80}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(runLengthCode(k.input), k.code) << k.what;
}

TEST(VaskRunLength, LongLiteralStretchesSplitIntoFullBlocks) {
    Bytes input(70000);
    // Neighbouring bytes differ by 7 or 8 modulo 256, so there is no run and the whole input has
    // to be coded as literals.
    for (std::size_t k = 0; k < input.size(); ++k)
        input[k] = static_cast<std::uint8_t>(k * 7 + k / 256);
    const Bytes code = runLengthCode(input);
    // 32767 + 32767 + 4466 literal bytes, each block with its count, then the end marker.
    ASSERT_EQ(code.size(), 3 * 2 + input.size() + 2);
    // The counts sit where each block begins: at 0, at 2 + 32767 and at 4 + 2 x 32767.
    EXPECT_EQ(code[0] | (code[1] << 8), 32767);
    EXPECT_EQ(code[2 + 32767] | (code[3 + 32767] << 8), 32767);
    EXPECT_EQ(code[4 + 2 * 32767] | (code[5 + 2 * 32767] << 8), 70000 - 2 * 32767);
    RLE rle;
    std::uint8_t* none = nullptr;
    std::size_t length = 0;
    // Empty input is refused rather than coded as a lone end marker, and its predicted length is
    // 0.
    EXPECT_FALSE(rle.encode(input.data(), 0, &none, length));
    EXPECT_EQ(rle.encodedLength(input.data(), 0), 0u);
}

Bytes stuffV1(const std::vector<std::uint32_t>& values) {
    // The buffer has 3 bytes more than the predicted size, and the write must end exactly before
    // them. The values must not be empty, because the largest one is dereferenced.
    Bytes out(BitStuffer::encodedSize(values.size(), *std::max_element(values.begin(), values.end())) + 3, 0xEE);
    unsigned char* at = out.data();
    EXPECT_TRUE(BitStuffer::write(&at, values));
    EXPECT_EQ(static_cast<std::size_t>(at - out.data()), out.size() - 3);
    out.resize(out.size() - 3);
    return out;
}

TEST(VaskBitStuffer, FirstFormatPacksMostSignificantBitFirstAndTrimsTheLastWord) {
    // The first byte holds the bit width, 2, with the code for a one-byte count in its top two
    // bits; then comes the count, 3. The values 01, 10 and 11 fill the next byte from the top:
    // 01101100 is 0x6C.
    EXPECT_EQ(stuffV1({1, 2, 3}), (Bytes{0x82, 0x03, 0x6C}));
    // 20 bits: the word 0xAAAAA000 keeps its three most significant bytes, in little-endian order.
    EXPECT_EQ(stuffV1(std::vector<std::uint32_t>(10, 2)), (Bytes{0x82, 0x0A, 0xA0, 0xAA, 0xAA}));
    // 33 bits: one whole word, then one byte holding the 33rd bit at its top.
    EXPECT_EQ(stuffV1(std::vector<std::uint32_t>(33, 1)), (Bytes{0x81, 0x21, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}));
    unsigned char byte = 0;
    unsigned char* at = &byte;
    // The error message goes to standard output, so the capture has to be in place before the
    // call.
    vasktest::CapturedStdout out;
    EXPECT_FALSE(BitStuffer::write(&at, {}));
    EXPECT_EQ(out.text(), "Error in BitStuffer::write(...): no data to write\n");
}

Bytes stuffPlain(const std::vector<std::uint32_t>& values) {
    // Four bytes for each value and 8 for the header are enough for any width; the result is then
    // cut to what was written.
    Bytes out(values.size() * 4 + 8, 0xEE);
    std::uint8_t* at = out.data();
    VaskNS::BitStuffer2 stuffer;
    EXPECT_TRUE(stuffer.stuffPlain(values, &at));
    out.resize(static_cast<std::size_t>(at - out.data()));
    EXPECT_EQ(out.size(),
              VaskNS::BitStuffer2::plainSize(values.size(), *std::max_element(values.begin(), values.end())));
    return out;
}

TEST(VaskBitStuffer, SecondFormatPacksLeastSignificantBitFirst) {
    // The same values as in the first format fill the byte from the bottom: 1 + (2 << 2) + (3 <<
    // 4) = 0x39.
    EXPECT_EQ(stuffPlain({1, 2, 3}), (Bytes{0x82, 0x03, 0x39}));
    // Zeros need a width of 0 bits, so the header and the count are the whole block.
    EXPECT_EQ(stuffPlain(std::vector<std::uint32_t>(7, 0)), (Bytes{0x80, 0x07}));
    struct Count {
        std::size_t n;
        int widthCode;
        std::size_t countBytes;
    };
    // The top two bits of the first byte tell how wide the count is: 2 for one byte, 1 for two, 0
    // for four. The cases sit where the width has to grow, so 255 values take 1 + 1 + 32 bytes and
    // 256 take 1 + 2 + 32.
    for (const Count c : {Count{255, 2, 1}, Count{256, 1, 2}, Count{65536, 0, 4}}) {
        const Bytes block = stuffPlain(std::vector<std::uint32_t>(c.n, 1));
        EXPECT_EQ(block[0] >> 6, c.widthCode) << c.n;
        EXPECT_EQ(block.size(), 1 + c.countBytes + (c.n + 7) / 8) << c.n;
    }
    VaskNS::BitStuffer2 stuffer;
    std::uint8_t* at = nullptr;
    EXPECT_FALSE(stuffer.stuffPlain({1}, &at));
}

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Pairs sortedPairs(const std::vector<std::uint32_t>& values) {
    Pairs pairs;
    for (std::uint32_t k = 0; k < values.size(); ++k)
        pairs.emplace_back(values[k], k);
    // The table functions expect the values in ascending order, each with its original position so
    // that the indices can be written in cell order.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST(VaskBitStuffer, TheTableFormIsChosenOnlyWhenStrictlySmaller) {
    bool table = true;
    // Plain: 2 header bytes and 8 values of 4 bits make 6 bytes. Table: 3 header bytes, one byte
    // for the entries 7 and 9, and 8 indices of 2 bits also make 6. The flag starts as true, so
    // the call must clear it.
    EXPECT_EQ(VaskNS::BitStuffer2::tableSize(sortedPairs({0, 0, 0, 7, 7, 7, 7, 9}), table), 6u);
    EXPECT_FALSE(table) << "a tie keeps the plain form";

    // Many cells of two large values: the table form wins and stores indices of 2 bits.
    std::vector<std::uint32_t> values(40, 1000);
    // The zeros also meet the table form's condition that the smallest value is 0. In plain form
    // the 40 values of 12 bits would take 62 bytes.
    for (std::size_t k = 0; k < values.size(); k += 3)
        values[k] = 0;
    values[5] = 3000;
    const Pairs pairs = sortedPairs(values);
    const std::size_t size = VaskNS::BitStuffer2::tableSize(pairs, table);
    EXPECT_TRUE(table);
    Bytes out(200, 0);
    std::uint8_t* at = out.data();
    VaskNS::BitStuffer2 stuffer;
    ASSERT_TRUE(stuffer.stuffWithTable(pairs, &at));
    EXPECT_EQ(static_cast<std::size_t>(at - out.data()), size);
    EXPECT_EQ(out[0], 12 | 0x20 | (2 << 6)) << "12 bits for 3000, the table flag, one count byte";
    EXPECT_EQ(out[2], 3) << "t + 1";

    Pairs tooMany;
    // The values 0 to 255 leave 255 entries besides the zero, and t + 1 = 256 does not fit the
    // single byte that stores it.
    for (std::uint32_t k = 0; k < 256; ++k)
        tooMany.emplace_back(k, k);
    at = out.data();
    EXPECT_FALSE(stuffer.stuffWithTable(tooMany, &at)) << "255 table entries";
    at = out.data();
    EXPECT_FALSE(stuffer.stuffWithTable(sortedPairs({1, 2, 2}), &at)) << "the smallest offset must be 0";
}

std::vector<std::int32_t> histogramOf(std::initializer_list<std::pair<int, std::int32_t>> bins) {
    std::vector<std::int32_t> h(256, 0);
    for (const auto& [bin, count] : bins)
        h[static_cast<std::size_t>(bin)] = count;
    return h;
}

TEST(VaskHuffman, CodesAreCanonicalWithTheLowerBinFirstAmongEqualLengths) {
    VaskNS::HuffmanCoder coder;
    ASSERT_TRUE(coder.buildCodes(histogramOf({{10, 5}, {11, 3}, {12, 1}, {13, 1}})));
    const auto& codes = coder.getCodes();
    struct Expected {
        int bin;
        int length;
        std::uint32_t code;
    };
    // Bins 12 and 13 merge first, then 11 joins them, then 10, giving lengths 3, 3, 2 and 1. Codes
    // are numbered from the longest length up: 000 and 001, then 01, then 1.
    for (const Expected e :
         {Expected{12, 3, 0b000}, Expected{13, 3, 0b001}, Expected{11, 2, 0b01}, Expected{10, 1, 1}}) {
        EXPECT_EQ(codes[e.bin].first, e.length) << e.bin;
        EXPECT_EQ(codes[e.bin].second, e.code) << e.bin;
    }
    EXPECT_FALSE(coder.buildCodes(histogramOf({{7, 100}}))) << "one bin cannot be coded";
    EXPECT_FALSE(coder.buildCodes(std::vector<std::int32_t>(32768, 1))) << "table too large";
}

TEST(VaskHuffman, CodeLengthsStopAt32Bits) {
    // Fibonacci counts make a tree as deep as the bins are many.
    std::vector<std::int32_t> h(256, 0);
    std::int64_t a = 1, b = 1;
    // The sum of the first n Fibonacci numbers is one less than number n + 2, so each merged
    // subtree is joined with the next single bin. The tree becomes a chain whose depth is the
    // number of bins minus one.
    for (int bin = 0; bin < 34 && b < INT32_MAX / 2; ++bin) {
        h[static_cast<std::size_t>(bin)] = static_cast<std::int32_t>(a);
        const std::int64_t next = a + b;
        a = b;
        b = next;
    }
    VaskNS::HuffmanCoder coder;
    std::vector<std::int32_t> shallow(h.begin(), h.end());
    std::fill(shallow.begin() + 31, shallow.end(), 0);
    ASSERT_TRUE(coder.buildCodes(shallow)) << "31 bins: the longest code has 30 bits";
    EXPECT_EQ(coder.getCodes()[0].first, 30);
    EXPECT_FALSE(coder.buildCodes(h)) << "34 bins would need codes of 33 bits";
}

TEST(VaskHuffman, TheCodeRangeWrapsAroundBin255WhenThatIsShorter) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> histogram;
        int i0, i1;
    };
    // The range runs from i0 up to but not including i1, and positions above 255 wrap: 255 to 258
    // means bins 255, 0 and 1. Without wrapping, that histogram would span all 256 bins.
    const Case cases[] = {
        {"signed errors -1, 0, 1", histogramOf({{127, 3}, {128, 5}, {129, 2}}), 127, 130},
        {"unsigned errors -1, 0, 1", histogramOf({{255, 3}, {0, 5}, {1, 2}}), 255, 258},
    };
    for (const Case& c : cases) {
        VaskNS::HuffmanCoder coder;
        ASSERT_TRUE(coder.buildCodes(c.histogram)) << c.what;
        int i0 = 0, i1 = 0, maxLength = 0;
        ASSERT_TRUE(coder.codeRange(i0, i1, maxLength)) << c.what;
        EXPECT_EQ(i0, c.i0) << c.what;
        EXPECT_EQ(i1, c.i1) << c.what;
        EXPECT_EQ(maxLength, 2) << c.what;
    }
}

TEST(VaskHuffman, TheEstimateIsTheSizeOfTheWrittenTable) {
    const auto histogram = histogramOf({{255, 30}, {0, 50}, {1, 20}, {2, 4}, {40, 1}});
    VaskNS::HuffmanCoder coder;
    ASSERT_TRUE(coder.buildCodes(histogram));
    std::int64_t estimate = 0;
    ASSERT_TRUE(coder.estimateSize(histogram, estimate));
    Bytes out(1024, 0);
    std::uint8_t* at = out.data();
    ASSERT_TRUE(coder.emitCodeTable(&at));
    std::int64_t cellBits = 0;
    for (std::size_t bin = 0; bin < 256; ++bin)
        cellBits += static_cast<std::int64_t>(histogram[bin]) * coder.getCodes()[bin].first;
    // The estimate is the table's bytes plus the cell codes in whole 32-bit words, plus one extra
    // word. Here the cells take 50 + 60 + 60 + 16 + 4 = 190 bits, so 6 words and the extra one add
    // 28 bytes.
    EXPECT_EQ(estimate, (at - out.data()) + 4 * ((cellBits + 31) / 32 + 1));
    EXPECT_FALSE(coder.estimateSize(std::vector<std::int32_t>(256, 0), estimate)) << "no cell counted";
}

} // namespace
