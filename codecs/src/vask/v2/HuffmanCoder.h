#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace VaskNS {

// Packs codes most significant bit first into 32-bit little-endian words.
class WordPacker {
public:
    explicit WordPacker(std::uint8_t* out) : at(out) {}
    void add(std::uint32_t code, int length);
    // Writes the partly filled word, if any; the position after the last word.
    std::uint8_t* finish();

private:
    std::uint8_t* at;
    std::uint32_t word = 0;
    int used = 0;
};

// Huffman codes of the 8-bit prediction errors of lossless bands: canonical codes of at most 32
// bits over a histogram, the code range (which may wrap around bin 255), the size estimate and
// the code table section.
class HuffmanCoder {
public:
    static constexpr std::size_t MAX_TABLE_SIZE = 32768;
    static constexpr std::int32_t TABLE_VERSION = 4;

    // (length, code) per bin; length 0 = no code.
    using CodeTable = std::vector<std::pair<std::int16_t, std::uint32_t>>;

    virtual ~HuffmanCoder();

    bool buildCodes(const std::vector<std::int32_t>& histogram);
    bool estimateSize(const std::vector<std::int32_t>& histogram, std::int64_t& bytes) const;
    bool codeRange(int& i0, int& i1, int& maxLength) const;
    bool emitCodeTable(std::uint8_t** position) const;

    const CodeTable& getCodes() const { return codes; }
    void clear() { codes.clear(); }
    bool empty() const { return codes.empty(); }

private:
    CodeTable codes;
};

} // namespace VaskNS
