/*
 * Builds canonical Huffman codes from a histogram, predicts how many bytes they will take and
 * writes the table that describes them. buildCodes must succeed first, since the other steps read
 * the codes it stores; after a failure the codes are empty and codeRange refuses them.
 * estimateSize and emitCodeTable both take their bin range from codeRange, so the predicted and
 * the written table cover the same bins. WordPacker turns the single codes into whole words, for
 * the table here and for cell data elsewhere.
 */
#include "vask/v2/HuffmanCoder.h"

#include "vask/v1/BitStuffer.h"
#include "vask/v2/BitStuffer2.h"

#include <algorithm>
#include <cstring>
#include <queue>

namespace VaskNS {

namespace {

constexpr int MAX_CODE_LENGTH = 32;

struct Node {
    std::int32_t weight; // the negated count: the heap's top is the smallest count
    std::int16_t bin;
    int child0 = -1;
    int child1 = -1;
};

void putInt(std::uint8_t*& at, std::int32_t value) {
    std::memcpy(at, &value, 4);
    at += 4;
}

} // namespace

// Fills the word from its top bit down; code must have no bits set above length. With 30 bits
// used, the 5-bit code 10110 puts 10 at the bottom of this word, and the remaining 110 starts the
// next one with used = 3.
void WordPacker::add(std::uint32_t code, int length) {
    if (length <= 32 - used) {
        // A zero length in an empty word would shift by 32, which is undefined.
        if (length > 0)
            word |= length == 32 ? code : code << (32 - used - length);
        used += length;
    } else {
        const int rest = length - (32 - used);
        word |= code >> rest;
        used = 32;
        std::memcpy(at, &word, 4);
        at += 4;
        word = code << (32 - rest);
        used = rest;
    }
    if (used == 32) {
        std::memcpy(at, &word, 4);
        at += 4;
        word = 0;
        used = 0;
    }
}

std::uint8_t* WordPacker::finish() {
    if (used > 0) {
        std::memcpy(at, &word, 4);
        at += 4;
        word = 0;
        used = 0;
    }
    return at;
}

HuffmanCoder::~HuffmanCoder() = default;

bool HuffmanCoder::buildCodes(const std::vector<std::int32_t>& histogram) {
    codes.clear();
    // The limit also lets each bin number fit in the 16-bit Node::bin.
    if (histogram.size() >= MAX_TABLE_SIZE)
        return false;
    std::vector<Node> nodes;
    // The heap orders indices, not nodes or pointers, because nodes may reallocate while it grows.
    // A node must therefore be in the vector before its index is pushed.
    auto lighter = [&nodes](int a, int b) { return nodes[a].weight < nodes[b].weight; };
    std::priority_queue<int, std::vector<int>, decltype(lighter)> heap(lighter);
    for (std::size_t bin = 0; bin < histogram.size(); ++bin)
        if (histogram[bin] > 0) {
            nodes.push_back({-histogram[bin], static_cast<std::int16_t>(bin)});
            heap.push(static_cast<int>(nodes.size() - 1));
        }
    // A lone bin would be the root at depth 0, and length 0 means no code.
    if (nodes.size() < 2)
        return false;
    while (heap.size() > 1) {
        const int first = heap.top();
        heap.pop();
        const int second = heap.top();
        heap.pop();
        nodes.push_back({nodes[first].weight + nodes[second].weight, -1, first, second});
        heap.push(static_cast<int>(nodes.size() - 1));
    }
    CodeTable table(histogram.size(), {0, 0});
    // Walks the tree with an explicit stack; the depth of a leaf is the code length of its bin.
    std::vector<std::pair<int, int>> stack = {{heap.top(), 0}};
    while (!stack.empty()) {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        const Node& node = nodes[static_cast<std::size_t>(index)];
        if (node.child0 < 0) {
            table[static_cast<std::size_t>(node.bin)].first = static_cast<std::int16_t>(depth);
            continue;
        }
        // The children would need more than 32 bits, too many for the 32-bit code. The codes stay
        // empty, since the table is stored only at the very end.
        if (depth >= MAX_CODE_LENGTH)
            return false;
        stack.push_back({node.child0, depth + 1});
        stack.push_back({node.child1, depth + 1});
    }
    // Canonical codes: longest first, and among equal lengths the lower bin first.
    std::vector<int> order;
    for (std::size_t bin = 0; bin < table.size(); ++bin)
        if (table[bin].first > 0)
            order.push_back(static_cast<int>(bin));
    // For bins below 256 the length outweighs the bin: length 3 at bin 255 gives 513, still above
    // length 2 at bin 0 with 512.
    auto key = [&table](int bin) { return table[static_cast<std::size_t>(bin)].first * 256 - bin; };
    std::sort(order.begin(), order.end(), [&key](int a, int b) { return key(a) > key(b); });
    std::uint32_t code = 0;
    int length = table[static_cast<std::size_t>(order.front())].first;
    for (const int bin : order) {
        auto& entry = table[static_cast<std::size_t>(bin)];
        // Dropping to a shorter length cuts off the low bits of the next free code, which keeps
        // the codes prefix-free. Lengths 1 2 3 3 for bins 0 to 3 give bin 2 = 000, bin 3 = 001,
        // bin 1 = 01 and bin 0 = 1.
        code >>= (length - entry.first);
        length = entry.first;
        entry.second = code;
        ++code;
    }
    codes = std::move(table);
    return true;
}

bool HuffmanCoder::codeRange(int& i0, int& i1, int& maxLength) const {
    if (codes.empty() || codes.size() >= MAX_TABLE_SIZE)
        return false;
    const int size = static_cast<int>(codes.size());
    i0 = -1;
    i1 = -1;
    for (int bin = 0; bin < size; ++bin)
        if (codes[static_cast<std::size_t>(bin)].first != 0) {
            if (i0 < 0)
                i0 = bin;
            i1 = bin + 1;
        }
    if (i0 < 0)
        return false;
    // Finds the longest run of bins without a code; the first one wins a tie.
    int gapStart = 0, gapLength = 0;
    for (int bin = 0; bin < size;) {
        if (codes[static_cast<std::size_t>(bin)].first != 0) {
            ++bin;
            continue;
        }
        int end = bin;
        while (end < size && codes[static_cast<std::size_t>(end)].first == 0)
            ++end;
        if (end - bin > gapLength) {
            gapStart = bin;
            gapLength = end - bin;
        }
        bin = end;
    }
    // Starting behind the gap and wrapping is shorter when codes sit at both ends. With codes at
    // bins 0, 1 and 255 of 256, the gap has 253 bins and the range becomes 255 to 258, so users of
    // the range must take bin % size.
    if (size - gapLength < i1 - i0) {
        i0 = gapStart + gapLength;
        i1 = gapStart + size;
    }
    maxLength = 0;
    for (int bin = i0; bin < i1; ++bin)
        maxLength = std::max<int>(maxLength, codes[static_cast<std::size_t>(bin % size)].first);
    return maxLength >= 1 && maxLength <= MAX_CODE_LENGTH;
}

bool HuffmanCoder::estimateSize(const std::vector<std::int32_t>& histogram, std::int64_t& bytes) const {
    int i0 = 0, i1 = 0, maxLength = 0;
    if (!codeRange(i0, i1, maxLength) || histogram.size() != codes.size())
        return false;
    const int size = static_cast<int>(codes.size());
    const std::size_t n = static_cast<std::size_t>(i1 - i0);
    std::int64_t lengthSum = 0;
    for (int bin = i0; bin < i1; ++bin)
        lengthSum += codes[static_cast<std::size_t>(bin % size)].first;
    std::int64_t cellBits = 0, cells = 0;
    for (std::size_t bin = 0; bin < histogram.size(); ++bin) {
        cellBits += static_cast<std::int64_t>(histogram[bin]) * codes[bin].first;
        cells += histogram[bin];
    }
    if (cells == 0)
        return false;
    // Mirrors emitCodeTable: four integers, the stuffed lengths of all n bins in the range, then
    // the codes rounded up to whole words. A change in one needs the same change in the other.
    const std::int64_t tableBytes =
        16 + 1 + vask::countWidth(n) +
        static_cast<std::int64_t>(
            (n * static_cast<std::size_t>(vask::bitCount(static_cast<std::uint32_t>(maxLength))) + 7) / 8) +
        4 * ((lengthSum + 31) / 32);
    // The extra word is the zero that the cell encoder appends after its codes.
    bytes = tableBytes + 4 * ((cellBits + 31) / 32 + 1);
    return true;
}

bool HuffmanCoder::emitCodeTable(std::uint8_t** position) const {
    int i0 = 0, i1 = 0, maxLength = 0;
    if (position == nullptr || *position == nullptr || !codeRange(i0, i1, maxLength))
        return false;
    const int size = static_cast<int>(codes.size());
    std::uint8_t* at = *position;
    putInt(at, TABLE_VERSION);
    putInt(at, size);
    putInt(at, i0);
    putInt(at, i1);
    std::vector<std::uint32_t> lengths;
    // Bins inside the range without a code are listed with length 0, so that a length's place
    // gives its bin; they add nothing to the codes that follow.
    for (int bin = i0; bin < i1; ++bin)
        lengths.push_back(static_cast<std::uint32_t>(codes[static_cast<std::size_t>(bin % size)].first));
    BitStuffer2 stuffer;
    if (!stuffer.stuffPlain(lengths, &at))
        return false;
    WordPacker packer(at);
    for (int bin = i0; bin < i1; ++bin) {
        const auto& entry = codes[static_cast<std::size_t>(bin % size)];
        if (entry.first > 0)
            packer.add(entry.second, entry.first);
    }
    *position = packer.finish();
    return true;
}

} // namespace VaskNS
