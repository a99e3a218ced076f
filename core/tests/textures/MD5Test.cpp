/*
 * Checks the MD5 code against three references: known digests, the md5sum program, and itself when
 * a message is fed in pieces. computeMD5 hashes a whole buffer in one call, while MD5Hash takes
 * any number of update calls followed by finish. The piecewise test leans on the other two, since
 * it only proves that both ways agree.
 */
#include "util/MD5.h"

#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Digest = std::array<std::uint8_t, 16>;

// Hashes the bytes in one call. An empty vector may hand over a null pointer, always with a count
// of 0.
Digest digestOf(const std::vector<std::uint8_t>& bytes) {
    Digest d{};
    util::computeMD5(bytes.data(), static_cast<std::uint32_t>(bytes.size()), d.data());
    return d;
}

std::string hexOf(const Digest& d) {
    std::string out;
    char pair[3];
    for (std::uint8_t b : d) {
        // The zero in %02x keeps leading zeros, so 0x0c becomes "0c" and the text always has 32
        // digits, as md5sum prints it.
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

// The test suite of RFC 1321, appendix A.5, as raw digest bytes.
TEST(MD5, Rfc1321SuiteAsRawBytes) {
    struct Case {
        const char* message;
        Digest digest;
    };
    const Case cases[] = {
        {"", {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e}},
        {"a", {0x0c, 0xc1, 0x75, 0xb9, 0xc0, 0xf1, 0xb6, 0xa8, 0x31, 0xc3, 0x99, 0xe2, 0x69, 0x77, 0x26, 0x61}},
        {"abc", {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72}},
        {"message digest",
         {0xf9, 0x6b, 0x69, 0x7d, 0x7c, 0xb7, 0x93, 0x8d, 0x52, 0x5a, 0x2f, 0x31, 0xaa, 0xf1, 0x61, 0xd0}},
        {"abcdefghijklmnopqrstuvwxyz",
         {0xc3, 0xfc, 0xd3, 0xd7, 0x61, 0x92, 0xe4, 0x00, 0x7d, 0xfb, 0x49, 0x6c, 0xca, 0x67, 0xe1, 0x3b}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         {0xd1, 0x74, 0xab, 0x98, 0xd2, 0x77, 0xd9, 0xf5, 0xa5, 0x61, 0x1c, 0x2c, 0x9f, 0x41, 0x9d, 0x9f}},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         {0x57, 0xed, 0xf4, 0xa2, 0x2b, 0xe3, 0xc9, 0x55, 0xac, 0x49, 0xda, 0x2e, 0x21, 0x07, 0xb6, 0x7a}},
    };
    // The last two messages have 62 and 80 bytes, so with padding each needs a second 64-byte
    // block.
    for (const Case& c : cases) {
        const std::string text = c.message;
        EXPECT_EQ(digestOf(std::vector<std::uint8_t>(text.begin(), text.end())), c.digest) << '"' << text << '"';
    }
}

// Random buffers of every length from 0 to 130 (across the padding limits at 55, 56, 63, 64 and
// two blocks) against md5sum.
TEST(MD5, RandomBuffersMatchMd5sum) {
    ASSERT_TRUE(testsupport::haveProgram("md5sum"));
    testsupport::TempDir dir;
    // The fixed seed gives the same buffers on each run, so a failing length can be reproduced.
    std::mt19937 random(1321);
    std::vector<Digest> ours;
    std::string files;
    // Padding adds at least one byte and an 8-byte length: 55 + 9 = 64 still fits one block, while
    // 56 bytes need a second.
    for (std::size_t length = 0; length <= 130; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        ours.push_back(digestOf(bytes));
        const auto path = dir.path() / ("buffer" + std::to_string(length));
        testsupport::writeFileBytes(path, bytes.data(), bytes.size());
        files += " " + testsupport::shellQuote(path.string());
    }
    // One md5sum process handles all 131 files and prints its lines in argument order, so line n
    // belongs to the buffer of length n.
    const auto result = testsupport::runCommand("md5sum" + files);
    ASSERT_EQ(result.exitCode, 0);
    std::istringstream lines(result.output);
    std::string hex, path;
    std::size_t length = 0;
    while (lines >> hex >> path) {
        ASSERT_LT(length, ours.size());
        EXPECT_EQ(hexOf(ours[length]), hex) << "length " << length;
        ++length;
    }
    // Catches output with too few lines, which the loop alone would accept.
    EXPECT_EQ(length, ours.size());
}

// Fed in pieces of every size from 1 to 70, a long message gives the one-shot digest.
TEST(MD5, PiecewiseUpdateMatchesOneShot) {
    // 1000 bytes are 15 full blocks and 40 more, so the end of the message also goes through a
    // partly filled block.
    std::vector<std::uint8_t> bytes(1000);
    std::mt19937 random(7);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    const Digest whole = digestOf(bytes);
    for (std::uint32_t piece = 1; piece <= 70; ++piece) {
        // Each piece size starts with a fresh hash, as finish ends the previous one.
        util::MD5Hash hash;
        // The last piece is cut to what is left: with pieces of 70, fourteen full ones leave 20
        // bytes. Sizes above 64 make a single update cross a block boundary.
        for (std::uint32_t offset = 0; offset < bytes.size(); offset += piece)
            hash.update(bytes.data() + offset, std::min<std::uint32_t>(piece, bytes.size() - offset));
        Digest d{};
        hash.finish(d.data());
        EXPECT_EQ(d, whole) << "pieces of " << piece;
    }
}

} // namespace
