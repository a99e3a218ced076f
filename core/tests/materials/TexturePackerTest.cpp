/*
 * Tests how rectangles are laid out on texture pages. TexturePackerI3s rounds sides up to powers
 * of two and puts rectangles of one key on shared pages, while IdentityTexturePacker gives each
 * rectangle a page of its own. A table of fixed cases pins exact pages and positions, and random
 * requests check rules that must hold for any layout. Helpers turn the results into tuples so that
 * they can be compared as a whole.
 */
#include "util/materials/TexturePacker.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

namespace {

using util::PackRequest;
using util::PagePlacement;

// The two outputs of a packer: placements[i] belongs to requests[i], and its page number is an
// index into pages, or -1 if the rectangle was not placed.
struct Packed {
    std::vector<util::PackedPage> pages;
    std::vector<PagePlacement> placements;
};

Packed pack(std::uint32_t maxW, std::uint32_t maxH, const std::vector<PackRequest>& requests) {
    Packed p;
    util::TexturePackerI3s().pack(maxW, maxH, requests, p.pages, p.placements);
    return p;
}

using Cell = std::tuple<std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
// Drops the request order but keeps duplicates, so a case need not say which of several equal
// rectangles went to which position. A cell lists page, x0, x1, y0, y1, with both x values first.
std::multiset<Cell> cells(const Packed& p) {
    std::multiset<Cell> out;
    for (const auto& c : p.placements)
        out.insert({c.page, c.x0, c.x1, c.y0, c.y1});
    return out;
}

// Keeps the order of the pages, since placements refer to them by index.
std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> pages(const Packed& p) {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> out;
    for (const auto& page : p.pages)
        out.emplace_back(page.width, page.height, page.key);
    return out;
}

// The last check shows filling and shrinking together. A maximum of 1000 gives pages of 512 x 512,
// which hold four squares of 256; the fifth opens a second page that shrinks to 256 x 256.
TEST(TexturePackerI3s, PagesAndPlacements) {
    using Pages = std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>;
    struct Case {
        const char* name;
        std::uint32_t maxW, maxH;
        std::vector<PackRequest> requests;
        Pages pages;
        std::multiset<Cell> cells;
    };
    // Page order need not follow request order: in "keys apart" the first request lands on page 1.
    // Unplaced rectangles still report their rounded size, as 1024 x 16 does in "too large". If no
    // rectangle creates a page, the result is a single 1 x 1 page with key 0.
    const Case cases[] = {
        {"empty", 1024, 1024, {}, {{1, 1, 0}}, {}},
        {"300 x 200 as 512 x 256", 1000, 1000, {{300, 200, 1}}, {{512, 256, 1}}, {{0, 0, 512, 0, 256}}},
        {"four quarters",
         512,
         512,
         std::vector<PackRequest>(4, {256, 256, 1}),
         {{512, 512, 1}},
         {{0, 0, 256, 0, 256}, {0, 256, 512, 0, 256}, {0, 0, 256, 256, 512}, {0, 256, 512, 256, 512}}},
        {"one shrinks", 1024, 1024, {{256, 256, 1}}, {{256, 256, 1}}, {{0, 0, 256, 0, 256}}},
        {"keys apart",
         1024,
         1024,
         {{64, 64, 2}, {128, 128, 1}},
         {{128, 128, 1}, {64, 64, 2}},
         {{1, 0, 64, 0, 64}, {0, 0, 128, 0, 128}}},
        {"too large", 512, 512, {{1024, 16, 1}, {16, 16, 1}}, {{16, 16, 1}}, {{-1, 0, 1024, 0, 16}, {0, 0, 16, 0, 16}}},
        {"second page",
         512,
         512,
         {{512, 512, 1}, {64, 64, 1}},
         {{512, 512, 1}, {64, 64, 1}},
         {{0, 0, 512, 0, 512}, {1, 0, 64, 0, 64}}},
        // A side whose round-up does not fit in 32 bits is not placed.
        {"overflow", 1024, 1024, {{0x80000001u, 4, 1}}, {{1, 1, 0}}, {{-1, 0, 0, 0, 4}}},
        // Zero-sized sides try one row or column instead of looping.
        {"zero sides", 64, 64, {{0, 8, 1}, {8, 0, 1}}, {{1, 1, 1}}, {{0, 0, 0, 0, 8}, {0, 0, 8, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Packed p = pack(c.maxW, c.maxH, c.requests);
        EXPECT_EQ(pages(p), c.pages);
        EXPECT_EQ(cells(p), c.cells);
    }
    // The first page starts at the largest power of two below the maximum.
    EXPECT_EQ(pages(pack(1000, 1000, std::vector<PackRequest>(5, {256, 256, 1}))),
              (Pages{{512, 512, 1}, {256, 256, 1}}));
}

// Random requests: every placed rectangle lies inside its page, none overlaps another on its page,
// sizes are powers of two, a page holds one key, and equal rectangles keep request order.
TEST(TexturePackerI3s, RandomRequestsKeepThePlacementInvariants) {
    // A power of two has a single bit set: 8 & 7 is 0, but 6 & 5 is 4. Zero would pass that test,
    // so it is excluded first.
    const auto isPowerOfTwo = [](std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may give other numbers with a different one.
    std::mt19937 random(33);
    for (int round = 0; round < 20; ++round) {
        std::vector<PackRequest> requests;
        // Sides of at most 300 round up to at most 512, the page limit, so every request can be
        // placed.
        std::uniform_int_distribution<std::uint32_t> side(1, 300), key(1, 3), count(1, 60);
        for (std::uint32_t i = count(random); i > 0; --i)
            requests.push_back({side(random), side(random), key(random)});
        const Packed p = pack(512, 512, requests);
        for (const auto& page : p.pages) {
            EXPECT_TRUE(isPowerOfTwo(page.width));
            EXPECT_TRUE(isPowerOfTwo(page.height));
        }
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const PagePlacement& a = p.placements[i];
            // Stops the test before the cast below, which would turn a page of -1 into a huge
            // index.
            ASSERT_GE(a.page, 0);
            const auto& page = p.pages[static_cast<std::size_t>(a.page)];
            EXPECT_EQ(page.key, requests[i].key);
            EXPECT_TRUE(isPowerOfTwo(a.x1 - a.x0) && isPowerOfTwo(a.y1 - a.y0));
            EXPECT_GE(a.x1 - a.x0, requests[i].width);
            EXPECT_LE(a.x1, page.width);
            EXPECT_LE(a.y1, page.height);
            for (std::size_t j = i + 1; j < requests.size(); ++j) {
                const PagePlacement& b = p.placements[j];
                if (b.page != a.page)
                    continue;
                // The ranges are half open: 0 to 256 and 256 to 512 share an edge but do not
                // overlap.
                EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) << i << " and " << j;
                // Compares the rounded sizes, so requests of 300 x 200 and 400 x 250 count as
                // equal, both being 512 x 256.
                const bool sameSize = a.x1 - a.x0 == b.x1 - b.x0 && a.y1 - a.y0 == b.y1 - b.y0;
                // Same key, same size, placed in request order: row-major, earlier slot first.
                if (sameSize && requests[i].key == requests[j].key) {
                    EXPECT_TRUE(a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0)) << i << " and " << j;
                }
            }
        }
    }
}

// Rounding works in place: 300 becomes 512, while 1 and 0 stay as they are and the key is
// untouched.
TEST(TexturePackerI3s, AdjustRoundsUpAndIdentityKeepsEveryRectangleApart) {
    std::vector<PackRequest> r{{300, 1, 7}, {0, 1024, 8}};
    util::TexturePackerI3s().adjustSizes(r);
    EXPECT_EQ(r[0].width, 512u);
    EXPECT_EQ(r[0].height, 1u);
    EXPECT_EQ(r[1].width, 0u);
    EXPECT_EQ(r[1].key, 8u);
    Packed p;
    // The limit of 16 x 16 does not bind this packer: 300 x 20 still gets a page of exactly its
    // size, without rounding.
    util::IdentityTexturePacker().pack(16, 16, {{300, 20, 1}, {5, 6, 1}}, p.pages, p.placements);
    EXPECT_EQ(pages(p),
              (std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>{{300, 20, 1}, {5, 6, 1}}));
    EXPECT_EQ(cells(p), (std::multiset<Cell>{{0, 0, 300, 0, 20}, {1, 0, 5, 0, 6}}));
}

} // namespace
