#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace util::poly2d {

// A selection over n elements: bit i of word i / 64 (least significant first) selects element i.
// Bits at n and above are never read. Scanning is a word at a time, so the cost follows the words
// and runs, not the bits.
struct SelectionMask {
    static constexpr std::uint64_t NONE = std::numeric_limits<std::uint64_t>::max();

    const std::uint64_t* words;
    std::uint64_t n;

    // Smallest selected position p with from <= p < n, or NONE.
    std::uint64_t nextSelected(std::uint64_t from) const { return scan(from, 0); }
    // Smallest unselected position q > p, or n.
    std::uint64_t endOfRun(std::uint64_t p) const {
        const std::uint64_t q = scan(p + 1, ~std::uint64_t(0));
        return q == NONE ? n : q;
    }
    std::uint64_t count() const {
        std::uint64_t total = 0;
        for (std::uint64_t w = 0; w < n / 64; ++w)
            total += static_cast<std::uint64_t>(std::popcount(words[w]));
        if (n % 64 != 0)
            total += static_cast<std::uint64_t>(std::popcount(words[n / 64] & ((std::uint64_t(1) << (n % 64)) - 1)));
        return total;
    }
    // The selected runs [p, q) in increasing order.
    template <typename F> void forEachRun(F&& f) const {
        for (std::uint64_t p = nextSelected(0); p != NONE;) {
            const std::uint64_t q = endOfRun(p);
            f(p, q);
            p = q < n ? nextSelected(q) : NONE;
        }
    }
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs() const {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        forEachRun([&](std::uint64_t p, std::uint64_t q) { out.emplace_back(p, q); });
        return out;
    }

private:
    // First position >= from whose bit differs from the bits of `flip` (0: find a set bit).
    std::uint64_t scan(std::uint64_t from, std::uint64_t flip) const {
        if (from >= n)
            return NONE;
        std::uint64_t w = from / 64;
        std::uint64_t bits = (words[w] ^ flip) & (~std::uint64_t(0) << (from % 64));
        const std::uint64_t lastWord = (n - 1) / 64;
        while (true) {
            if (bits != 0) {
                const std::uint64_t p = w * 64 + static_cast<std::uint64_t>(std::countr_zero(bits));
                return p < n ? p : NONE;
            }
            if (++w > lastWord)
                return NONE;
            bits = words[w] ^ flip;
        }
    }
};

// Writes source elements [a, b) (numbered as before a gap of k was opened at `position`) from
// `write` on, through copy(write, from, count); when the source is the target itself, elements at
// or past the position are read at their moved place, and a range straddling it in two pieces.
// Returns the next write position.
template <typename Copy>
std::uint64_t copyIntoGap(std::uint64_t a, std::uint64_t b, std::uint64_t position, std::uint64_t k, bool self,
                          std::uint64_t write, Copy&& copy) {
    if (self && a < position) {
        const std::uint64_t split = b < position ? b : position;
        copy(write, a, split - a);
        write += split - a;
        a = split;
    }
    if (b > a) {
        copy(write, a + (self && a >= position ? k : 0), b - a);
        write += b - a;
    }
    return write;
}

// The selective copy of both property kinds through copy(to, from, count): packed runs one after
// another from `to`, scattered runs at their offsets (upward moves inside one array from the top
// run down). Packing upwards inside one array goes through gatherThenCopy(selected), which must
// read every selected element before it writes one.
template <typename Copy, typename Gather>
void copySelectedRuns(const SelectionMask& selection, std::uint64_t first, std::uint64_t to, bool packed, bool self,
                      Copy&& copy, Gather&& gatherThenCopy) {
    const std::uint64_t selected = selection.count();
    if (selected == 0)
        return;
    if (packed && selected != selection.n) {
        if (self && to > first) {
            gatherThenCopy(selected);
            return;
        }
        std::uint64_t written = 0;
        selection.forEachRun([&](std::uint64_t p, std::uint64_t q) {
            copy(to + written, first + p, q - p);
            written += q - p;
        });
        return;
    }
    const auto runs = selection.runs();
    if (self && to >= first && to < first + selection.n) {
        for (auto r = runs.rbegin(); r != runs.rend(); ++r)
            copy(to + r->first, first + r->first, r->second - r->first);
    } else {
        for (const auto& [p, q] : runs)
            copy(to + p, first + p, q - p);
    }
}

// The insertions of both property kinds: a gap for the elements is opened at `position` through
// openGap(position, k), then filled through copy(write, from, count), which must read the source
// at call time (opening the gap may move a source that is the target itself).
template <typename OpenGap, typename Copy>
void insertSelectedRuns(const SelectionMask& selection, std::uint64_t first, std::uint64_t position, bool self,
                        OpenGap&& openGap, Copy&& copy) {
    const std::uint64_t k = selection.count();
    if (k == 0)
        return;
    openGap(position, k);
    std::uint64_t write = position;
    selection.forEachRun([&](std::uint64_t p, std::uint64_t q) {
        write = copyIntoGap(first + p, first + q, position, k, self, write, copy);
    });
}

template <typename OpenGap, typename Copy>
void insertRangeRuns(std::uint64_t first, std::uint64_t last, std::uint64_t position, bool self, OpenGap&& openGap,
                     Copy&& copy) {
    if (last <= first)
        return;
    openGap(position, last - first);
    copyIntoGap(first, last, position, last - first, self, position, copy);
}

} // namespace util::poly2d
