#pragma once

#include "util/poly2d/property/PropertyData.h"

namespace util::poly2d {

// A property of single bits packed into 64-bit words: element i is bit i mod 64 of word i / 64.
// The storage grows to exactly the words needed whenever it must grow, never beyond; bits at or
// past the size have no meaning. Bit ranges move word by word with shifts, never bit by bit.
class PropertyDataBitVector : public PropertyData {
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

    void reserve(Index n) override;
    void resize(Index n) override;
    void pushBackDefault() override;
    void clear() override;
    void shrinkToFit() override;
    Index size() const override;
    Index capacity() const override;
    std::type_index elementType() const override;
    std::unique_ptr<PropertyData> createEmpty() const override;
    std::unique_ptr<PropertyData> clone() const override;
    void swapElements(Index i, Index j) override;
    void copyElement(const PropertyData& source, Index from, Index to) override;
    void copyElement(Index from, Index to) override;
    void moveElement(PropertyData&& source, Index from, Index to) override;
    void moveElement(Index from, Index to) override;
    void erase(Index index) override;
    void setDefault(Index index) override;
    void reverse(Index first, Index last) override;
    void rotate(Index first, Index last, Index middle) override;
    void copySelected(const PropertyData& source, Index first, const Word* mask, Index n, Index to,
                      bool packed) override;
    void copyRange(const PropertyData& source, Index first, Index last, Index to) override;
    void copySelected(Index first, const Word* mask, Index n, Index to, bool packed) override;
    void copyRange(Index first, Index last, Index to) override;
    void eraseSelected(Index first, const Word* mask, Index n) override;
    void eraseRange(Index first, Index last) override;
    void setDefaultSelected(Index first, const Word* mask, Index n) override;
    void setDefaultRange(Index first, Index last) override;
    void pushBackFrom(const PropertyData& source, Index index) override;
    void insertFrom(const PropertyData& source, Index index, Index position) override;
    void pushBackFrom(PropertyData&& source, Index index) override;
    void insertFrom(PropertyData&& source, Index index, Index position) override;
    void moveSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index to, bool packed) override;
    void moveRange(PropertyData&& source, Index first, Index last, Index to) override;
    void appendSelected(PropertyData&& source, Index first, const Word* mask, Index n) override;
    void appendRange(PropertyData&& source, Index first, Index last) override;
    void insertSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index position) override;
    void insertRange(PropertyData&& source, Index first, Index last, Index position) override;
    void appendSelected(const PropertyData& source, Index first, const Word* mask, Index n) override;
    void appendRange(const PropertyData& source, Index first, Index last) override;
    void insertSelected(const PropertyData& source, Index first, const Word* mask, Index n, Index position) override;
    void insertRange(const PropertyData& source, Index first, Index last, Index position) override;

private:
    // Grows the storage to exactly `needed` words when it holds fewer.
    void ensureWords(Index needed);
    void reallocate(Index wordCount);
    // Size grows by k; the bits [position, old size) move up by k.
    void openGap(Index position, Index k);

    unsigned char fallback;
    Word* words = nullptr;
    Index wordCapacity = 0;
    Index bits = 0;
};

} // namespace util::poly2d
