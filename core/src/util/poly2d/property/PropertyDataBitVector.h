#pragma once

#include "util/poly2d/property/PropertyDataArray.h"

#include <memory>

namespace util::poly2d {

// A property of single bits packed into 64-bit words: element i is bit i mod 64 of word i / 64.
// The storage grows to exactly the words needed whenever it must grow, never beyond; bits at or
// past the size have no meaning. Bit ranges move word by word with shifts, never bit by bit.
class PropertyDataBitVector : public PropertyDataArray<PropertyDataBitVector, bool> {
public:
    explicit PropertyDataBitVector(bool defaultBit = false);
    ~PropertyDataBitVector() override;

    bool defaultValue() const { return fallback != 0; }
    bool get(Index i) const { return (words[i / 64] >> (i % 64)) & 1u; }
    void set(Index i, bool value) {
        const Word bit = Word(1) << (i % 64);
        words[i / 64] = value ? (words[i / 64] | bit) : (words[i / 64] & ~bit);
    }
    Word* data() { return words; }
    const Word* data() const { return words; }
    // Clears every bit that is set in other, over this vector's words in use; other must have at
    // least as many words.
    void subtractBits(const PropertyDataBitVector& other);

private:
    friend class PropertyDataArray<PropertyDataBitVector, bool>;

    Index count() const { return bits; }
    Index room() const { return wordCapacity * 64; }
    void reserveFor(Index n);
    void resizeTo(Index n);
    void pushBack(bool value) {
        resizeTo(bits + 1);
        set(bits - 1, value);
    }
    void clearAll();
    void shrink();
    bool at(Index i) const { return get(i); }
    void put(Index i, bool value) { set(i, value); }
    bool fallbackValue() const { return fallback != 0; }
    void fillRange(Index first, Index last);
    void reverseRange(Index first, Index last);
    void rotateRange(Index first, Index last, Index middle);
    std::unique_ptr<PropertyDataBitVector> copy() const;
    static void copyBlock(PropertyDataBitVector& target, Index to, const PropertyDataBitVector& source, Index from,
                          Index count);

    // Grows the storage to exactly `needed` words when it holds fewer.
    void ensureWords(Index needed);
    void reallocate(Index wordCount);

    unsigned char fallback;
    Word* words = nullptr;
    Index wordCapacity = 0;
    Index bits = 0;
};

} // namespace util::poly2d
