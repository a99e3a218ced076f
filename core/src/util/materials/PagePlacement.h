#pragma once

// Grid placement of power-of-two rectangles on power-of-two pages, header-only so that the core's
// texture packer and the codecs library's texture atlas share one routine.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace util {

// The smallest power of two not below v; 0 stays 0. overflow is set when that does not fit in 32
// bits (v above 2^31).
inline std::uint32_t roundUpToPowerOfTwo(std::uint32_t v, bool* overflow = nullptr) {
    if (overflow != nullptr)
        *overflow = v > 0x80000000u;
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

// The largest power of two not above v; 0 for 0.
inline std::uint32_t largestPowerOfTwoNotAbove(std::uint32_t v) {
    const std::uint32_t up = roundUpToPowerOfTwo(v);
    return up == v ? v : up / 2;
}

struct PlacedRectangle {
    std::uint32_t x0, x1, y0, y1;
};

// One page of the grid placement. key 0 means no key yet: the page accepts any.
struct PlacementPage {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t key = 0;
    std::uint64_t freeArea;
    std::vector<PlacedRectangle> placed;

    PlacementPage(std::uint32_t width, std::uint32_t height)
        : width(width), height(height), freeArea(std::uint64_t{width} * height) {}

    const PlacedRectangle* findOverlap(std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) const {
        for (const PlacedRectangle& p : placed)
            if (p.x0 < x1 && x0 < p.x1 && p.y0 < y1 && y0 < p.y1)
                return &p;
        return nullptr;
    }

    // Rows of height h, columns of width w, left to right; a zero-sized side tries one row or
    // one column only, as its loop would not end.
    bool place(std::uint32_t w, std::uint32_t h, std::uint32_t& x, std::uint32_t& y) {
        if (std::uint64_t{w} * h > freeArea)
            return false;
        for (std::uint64_t r = 0; (r + 1) * h <= height; ++r) {
            const auto y0 = static_cast<std::uint32_t>(r * h);
            for (std::uint64_t f = 0; (f + 1) * w <= width;) {
                const auto x0 = static_cast<std::uint32_t>(f * w);
                const std::uint32_t x1 = x0 + w;
                const PlacedRectangle* overlap = findOverlap(x0, x1, y0, y0 + h);
                if (overlap == nullptr) {
                    placed.push_back({x0, x1, y0, y0 + h});
                    freeArea -= std::uint64_t{w} * h;
                    x = x0;
                    y = y0;
                    return true;
                }
                if (w == 0)
                    break;
                const float ratio = static_cast<float>(overlap->x1) / static_cast<float>(x1) - 1.0f;
                f += static_cast<std::uint64_t>(std::ceil(ratio > 0.0f ? ratio : 0.0f)) + 1;
            }
            if (h == 0)
                break;
        }
        return false;
    }

    // Whether a placed rectangle starts left of xBelow, ends right of xAbove, starts above
    // yBelow and ends below yAbove.
    bool reaches(std::uint32_t xBelow, std::uint32_t xAbove, std::uint32_t yBelow, std::uint32_t yAbove) const {
        for (const PlacedRectangle& p : placed)
            if (p.x0 < xBelow && p.x1 > xAbove && p.y0 < yBelow && p.y1 > yAbove)
                return true;
        return false;
    }

    // Halves the width while nothing placed reaches into the right half, then the height.
    void shrink() {
        while (width > 1 && !reaches(width, width / 2, height, 0))
            width /= 2;
        while (height > 1 && !reaches(width, 0, height, height / 2))
            height /= 2;
    }
};

// A rectangle to place, its sides already powers of two; index is its place in the request.
struct PlacementItem {
    std::uint32_t index;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t key;
    bool overflow = false; // a side could not be rounded up: never placed
};

// The item of request index: sides rounded up; a side whose round-up overflows is never placed.
inline PlacementItem makePlacementItem(std::size_t index, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t key) {
    bool wide = false;
    bool tall = false;
    const std::uint32_t w = roundUpToPowerOfTwo(width, &wide);
    const std::uint32_t h = roundUpToPowerOfTwo(height, &tall);
    return {static_cast<std::uint32_t>(index), w, h, key, wide || tall};
}

// The placement order: larger area first (64-bit, so that sides of 65536 and more do not wrap),
// then the taller, then the wider. True when a goes before b.
inline bool packsBefore(std::uint32_t aWidth, std::uint32_t aHeight, std::uint32_t bWidth, std::uint32_t bHeight) {
    const std::uint64_t areaA = std::uint64_t{aWidth} * aHeight;
    const std::uint64_t areaB = std::uint64_t{bWidth} * bHeight;
    if (areaA != areaB)
        return areaA > areaB;
    if (aHeight != bHeight)
        return aHeight > bHeight;
    return aWidth > bWidth;
}

// Sorts into placement order; equal rectangles keep their request order.
inline void sortForPlacement(std::vector<PlacementItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const PlacementItem& a, const PlacementItem& b) {
        return packsBefore(a.width, a.height, b.width, b.height);
    });
}

// Per request: page index (-1 when unplaced) and bounds; an unplaced one spans its own size.
struct PagePlacement {
    std::int32_t page;
    std::uint32_t x0, x1, y0, y1;
};

// Places the items, in the given order, on pages of pageWidth x pageHeight (powers of two): each
// on the first page of no or the same key that has room, else on a new page; an item that fits
// not even an empty page stays unplaced and leaves no page behind. Pages shrink afterwards.
inline void placeOnPages(std::uint32_t pageWidth, std::uint32_t pageHeight, const std::vector<PlacementItem>& items,
                         std::size_t requestCount, std::vector<PlacementPage>& pages,
                         std::vector<PagePlacement>& placements) {
    pages.assign(1, PlacementPage(pageWidth, pageHeight));
    placements.assign(requestCount, PagePlacement{-1, 0, 0, 0, 0});
    for (const PlacementItem& item : items) {
        PagePlacement& out = placements[item.index];
        out = {-1, 0, item.width, 0, item.height};
        if (item.overflow)
            continue;
        auto tryPage = [&](std::size_t p) {
            PlacementPage& page = pages[p];
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            if ((page.key != 0 && page.key != item.key) || !page.place(item.width, item.height, x, y))
                return false;
            if (page.key == 0)
                page.key = item.key;
            out = {static_cast<std::int32_t>(p), x, x + item.width, y, y + item.height};
            return true;
        };
        bool done = false;
        for (std::size_t p = 0; p < pages.size() && !done; ++p)
            done = tryPage(p);
        if (!done) {
            pages.emplace_back(pageWidth, pageHeight);
            if (!tryPage(pages.size() - 1))
                pages.pop_back();
        }
    }
    for (PlacementPage& page : pages)
        page.shrink();
}

} // namespace util
