/*
 * Stores boolean properties as packed bits and moves ranges up to 64 bits at a time. Reads and
 * writes at arbitrary bit positions form the base on which the forward and backward copies, and
 * through them block copies and reversals, are built. The object owns its word array. Growth must
 * happen before the bit count changes, because reallocation uses the old count to decide what to
 * keep.
 */
#include "util/poly2d/property/PropertyDataBitVector.h"

#include "util/poly2d/property/PropertyDataArrayOps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace util::poly2d {

namespace {

using Word = PropertyData::Word;
using Index = PropertyData::Index;

Index wordsFor(Index bitCount) {
    // Rounds up without adding to bitCount first, which could overflow: 64 gives 1, 65 gives 2.
    return bitCount / 64 + (bitCount % 64 != 0 ? 1 : 0);
}

Word lowMask(unsigned length) {
    // Shifting a 64-bit word by 64 is undefined, hence the separate full mask.
    return length >= 64 ? ~Word(0) : ((Word(1) << length) - 1);
}

// Up to 64 bits starting at any bit position, from one or two words.
Word readBits(const Word* w, Index position, unsigned length) {
    const Index index = position / 64;
    const unsigned offset = static_cast<unsigned>(position % 64);
    Word value = w[index] >> offset;
    // Position 60 with length 10 takes four bits from word 0 and six from word 1. The next word is
    // read only when the range reaches it, so the read stays within the words the range covers.
    if (offset != 0 && offset + length > 64)
        value |= w[index + 1] << (64 - offset);
    return value & lowMask(length);
}

// Writes up to 64 bits at any bit position, keeping every bit outside them.
void writeBits(Word* w, Index position, unsigned length, Word value) {
    const Index index = position / 64;
    const unsigned offset = static_cast<unsigned>(position % 64);
    const Word m = lowMask(length);
    value &= m;
    w[index] = (w[index] & ~(m << offset)) | (value << offset);
    if (offset != 0 && offset + length > 64) {
        // The part that spills over: for position 60 and length 10, the low six bits of the next
        // word take value >> 4.
        const Word high = lowMask(offset + length - 64);
        w[index + 1] = (w[index + 1] & ~high) | (value >> (64 - offset));
    }
}

// For targets at or below the source, or disjoint ones.
void copyForward(Word* target, Index to, const Word* source, Index from, Index count) {
    for (Index done = 0; done < count; done += 64) {
        const unsigned length = static_cast<unsigned>(std::min<Index>(64, count - done));
        writeBits(target, to + done, length, readBits(source, from + done, length));
    }
}

// For targets inside the source range, above it: from the highest word down.
void copyBackward(Word* target, Index to, const Word* source, Index from, Index count) {
    for (Index left = count; left > 0;) {
        const unsigned length = static_cast<unsigned>(std::min<Index>(64, left));
        left -= length;
        writeBits(target, to + left, length, readBits(source, from + left, length));
    }
}

void copyBits(Word* target, Index to, const Word* source, Index from, Index count) {
    if (count == 0 || (target == source && to == from))
        return;
    // Moving [0, 100) up by 10 with a forward pass would overwrite bits 64 to 73 before they were
    // read.
    if (target == source && to > from && to < from + count)
        copyBackward(target, to, source, from, count);
    else
        copyForward(target, to, source, from, count);
}

// Whole-word stores in the middle, masks at both ends.
void fillBits(Word* w, Index first, Index last, bool value) {
    if (first >= last)
        return;
    const Word fill = value ? ~Word(0) : 0;
    const Index firstWord = first / 64;
    // Using last - 1 keeps a range that ends on a word boundary out of the next word. For [60,
    // 130), head covers bits 60 to 63 of word 0, word 1 is stored whole, and tail covers two bits
    // of word 2.
    const Index lastWord = (last - 1) / 64;
    const Word head = ~Word(0) << (first % 64);
    const Word tail = lowMask(static_cast<unsigned>((last - 1) % 64 + 1));
    if (firstWord == lastWord) {
        const Word m = head & tail;
        w[firstWord] = (w[firstWord] & ~m) | (fill & m);
        return;
    }
    w[firstWord] = (w[firstWord] & ~head) | (fill & head);
    for (Index i = firstWord + 1; i < lastWord; ++i)
        w[i] = fill;
    w[lastWord] = (w[lastWord] & ~tail) | (fill & tail);
}

// Swaps neighbouring groups of 1, 2, 4, 8, 16 and finally 32 bits, so bit i ends at 63 - i.
Word reverseWord(Word v) {
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
    v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v & 0x0000FFFF0000FFFFull) << 16);
    return (v >> 32) | (v << 32);
}

} // namespace

PropertyDataBitVector::PropertyDataBitVector(bool defaultBit) : fallback(defaultBit ? 1 : 0) {}

PropertyDataBitVector::~PropertyDataBitVector() {
    delete[] words;
}

void PropertyDataBitVector::reallocate(Index wordCount) {
    if (wordCount == 0) {
        delete[] words;
        words = nullptr;
        wordCapacity = 0;
        return;
    }
    // Allocated before the old array is released, so a failed allocation leaves the property
    // unchanged.
    Word* fresh = new Word[static_cast<std::size_t>(wordCount)]();
    const Index keep = std::min(wordCount, wordsFor(bits));
    if (keep != 0)
        std::memcpy(fresh, words, static_cast<std::size_t>(keep) * sizeof(Word));
    delete[] words;
    words = fresh;
    wordCapacity = wordCount;
}

void PropertyDataBitVector::ensureWords(Index needed) {
    if (needed > wordCapacity)
        reallocate(needed);
}

void PropertyDataBitVector::subtractBits(const PropertyDataBitVector& other) {
    const Index count = wordsFor(bits);
    for (Index i = 0; i < count; ++i)
        words[i] &= ~other.words[i];
}

void PropertyDataBitVector::reserveFor(Index n) {
    ensureWords(wordsFor(n));
}

void PropertyDataBitVector::resizeTo(Index n) {
    if (n > bits) {
        ensureWords(wordsFor(n));
        // Bits left from an earlier, longer size must not show again: going from 10 to 4 and then
        // to 8 writes the default into bits 4 to 7. Shrinking changes only the count.
        fillBits(words, bits, n, fallback != 0);
    }
    bits = n;
}

void PropertyDataBitVector::clearAll() {
    bits = 0;
    reallocate(0);
}

void PropertyDataBitVector::shrink() {
    if (wordCapacity != wordsFor(bits))
        reallocate(wordsFor(bits));
}

void PropertyDataBitVector::fillRange(Index first, Index last) {
    fillBits(words, first, last, fallback != 0);
}

void PropertyDataBitVector::reverseRange(Index first, Index last) {
    // Word order reversed, bits of each word reversed, the result shifted back into place.
    const Index length = last - first;
    const Index count = wordsFor(length);
    std::vector<Word> aligned(static_cast<std::size_t>(count), 0);
    copyForward(aligned.data(), 0, words, first, length);
    std::vector<Word> reversed(static_cast<std::size_t>(count));
    for (Index i = 0; i < count; ++i)
        reversed[static_cast<std::size_t>(count - 1 - i)] = reverseWord(aligned[static_cast<std::size_t>(i)]);
    // For 70 bits, the two reversed words hold the result in positions 58 to 127, hence the start
    // at 128 - 70.
    copyForward(words, first, reversed.data(), count * 64 - length, length);
}

void PropertyDataBitVector::rotateRange(Index first, Index last, Index middle) {
    // Three reversals make a rotation: abcde with its middle at c becomes bacde, then baedc, then
    // cdeab.
    reverse(first, middle);
    reverse(middle, last);
    reverse(first, last);
}

std::unique_ptr<PropertyDataBitVector> PropertyDataBitVector::copy() const {
    auto result = std::make_unique<PropertyDataBitVector>(fallback != 0);
    // The new object still counts zero bits, so this only allocates; the words are copied next and
    // the count is set last.
    result->reallocate(wordsFor(bits));
    if (bits != 0)
        std::memcpy(result->words, words, static_cast<std::size_t>(wordsFor(bits)) * sizeof(Word));
    result->bits = bits;
    return result;
}

void PropertyDataBitVector::copyBlock(PropertyDataBitVector& target, Index to, const PropertyDataBitVector& source,
                                      Index from, Index count) {
    copyBits(target.words, to, source.words, from, count);
}

template class PropertyDataArray<PropertyDataBitVector, bool>;

} // namespace util::poly2d
