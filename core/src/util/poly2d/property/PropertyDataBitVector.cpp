#include "util/poly2d/property/PropertyDataBitVector.h"

#include "util/poly2d/property/SelectionMask.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace util::poly2d {

namespace {

using Word = PropertyData::Word;
using Index = PropertyData::Index;

Index wordsFor(Index bitCount) {
    return bitCount / 64 + (bitCount % 64 != 0 ? 1 : 0);
}

Word lowMask(unsigned length) {
    return length >= 64 ? ~Word(0) : ((Word(1) << length) - 1);
}

// Up to 64 bits starting at any bit position, from one or two words.
Word readBits(const Word* w, Index position, unsigned length) {
    const Index index = position / 64;
    const unsigned offset = static_cast<unsigned>(position % 64);
    Word value = w[index] >> offset;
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

void copyBlock(Word* target, Index to, const Word* source, Index from, Index count) {
    if (count == 0 || (target == source && to == from))
        return;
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

Word reverseWord(Word v) {
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
    v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v & 0x0000FFFF0000FFFFull) << 16);
    return (v >> 32) | (v << 32);
}

const PropertyDataBitVector& asBits(const PropertyData& p) {
    return static_cast<const PropertyDataBitVector&>(p);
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

void PropertyDataBitVector::reserve(Index n) {
    ensureWords(wordsFor(n));
}

void PropertyDataBitVector::resize(Index n) {
    if (n > bits) {
        ensureWords(wordsFor(n));
        fillBits(words, bits, n, fallback != 0);
    }
    bits = n;
}

void PropertyDataBitVector::pushBackDefault() {
    resize(bits + 1);
}

void PropertyDataBitVector::clear() {
    bits = 0;
    reallocate(0);
}

void PropertyDataBitVector::shrinkToFit() {
    if (wordCapacity != wordsFor(bits))
        reallocate(wordsFor(bits));
}

PropertyData::Index PropertyDataBitVector::size() const {
    return bits;
}
PropertyData::Index PropertyDataBitVector::capacity() const {
    return wordCapacity * 64;
}
std::type_index PropertyDataBitVector::elementType() const {
    return typeid(bool);
}

std::unique_ptr<PropertyData> PropertyDataBitVector::createEmpty() const {
    return std::make_unique<PropertyDataBitVector>(fallback != 0);
}

std::unique_ptr<PropertyData> PropertyDataBitVector::clone() const {
    auto copy = std::make_unique<PropertyDataBitVector>(fallback != 0);
    copy->reallocate(wordsFor(bits));
    if (bits != 0)
        std::memcpy(copy->words, words, static_cast<std::size_t>(wordsFor(bits)) * sizeof(Word));
    copy->bits = bits;
    return copy;
}

void PropertyDataBitVector::swapElements(Index i, Index j) {
    if (get(i) != get(j)) {
        words[i / 64] ^= Word(1) << (i % 64);
        words[j / 64] ^= Word(1) << (j % 64);
    }
}

void PropertyDataBitVector::copyElement(const PropertyData& source, Index from, Index to) {
    set(to, asBits(source).get(from));
}
void PropertyDataBitVector::copyElement(Index from, Index to) {
    set(to, get(from));
}
void PropertyDataBitVector::moveElement(PropertyData&& source, Index from, Index to) {
    copyElement(source, from, to);
}
void PropertyDataBitVector::moveElement(Index from, Index to) {
    copyElement(from, to);
}

void PropertyDataBitVector::erase(Index index) {
    eraseRange(index, index + 1);
}

void PropertyDataBitVector::setDefault(Index index) {
    set(index, fallback != 0);
}

void PropertyDataBitVector::reverse(Index first, Index last) {
    if (last < first + 2)
        return;
    // Word order reversed, bits of each word reversed, the result shifted back into place.
    const Index length = last - first;
    const Index count = wordsFor(length);
    std::vector<Word> aligned(static_cast<std::size_t>(count), 0);
    copyForward(aligned.data(), 0, words, first, length);
    std::vector<Word> reversed(static_cast<std::size_t>(count));
    for (Index i = 0; i < count; ++i)
        reversed[static_cast<std::size_t>(count - 1 - i)] = reverseWord(aligned[static_cast<std::size_t>(i)]);
    copyForward(words, first, reversed.data(), count * 64 - length, length);
}

void PropertyDataBitVector::rotate(Index first, Index last, Index middle) {
    if (middle == first || middle == last)
        return;
    reverse(first, middle);
    reverse(middle, last);
    reverse(first, last);
}

void PropertyDataBitVector::copySelected(const PropertyData& source, Index first, const Word* mask, Index n, Index to,
                                         bool packed) {
    if (n == 0)
        return;
    const SelectionMask selection{mask, n};
    const Word* from = asBits(source).words;
    copySelectedRuns(
        selection, first, to, packed, &source == this,
        [&](Index t, Index at, Index count) { copyBlock(words, t, from, at, count); },
        [&](Index selected) {
            std::vector<Word> gathered(static_cast<std::size_t>(wordsFor(selected)), 0);
            Index written = 0;
            selection.forEachRun([&](Index p, Index q) {
                copyForward(gathered.data(), written, from, first + p, q - p);
                written += q - p;
            });
            copyForward(words, to, gathered.data(), 0, selected);
        });
}

void PropertyDataBitVector::copyRange(const PropertyData& source, Index first, Index last, Index to) {
    if (last <= first)
        return;
    copyBlock(words, to, asBits(source).words, first, last - first);
}

void PropertyDataBitVector::copySelected(Index first, const Word* mask, Index n, Index to, bool packed) {
    copySelected(*this, first, mask, n, to, packed);
}
void PropertyDataBitVector::copyRange(Index first, Index last, Index to) {
    copyRange(*this, first, last, to);
}

void PropertyDataBitVector::eraseSelected(Index first, const Word* mask, Index n) {
    const SelectionMask selection{mask, n};
    const Index start = selection.nextSelected(0);
    if (start == SelectionMask::NONE)
        return;
    Index removed = 0;
    Index write = first + start;
    Index previousEnd = SelectionMask::NONE;
    selection.forEachRun([&](Index p, Index q) {
        if (previousEnd != SelectionMask::NONE) {
            copyForward(words, write, words, first + previousEnd, p - previousEnd);
            write += p - previousEnd;
        }
        removed += q - p;
        previousEnd = q;
    });
    copyForward(words, write, words, first + previousEnd, bits - (first + previousEnd));
    bits -= removed;
}

void PropertyDataBitVector::eraseRange(Index first, Index last) {
    if (last <= first)
        return;
    copyForward(words, first, words, last, bits - last);
    bits -= last - first;
}

void PropertyDataBitVector::setDefaultSelected(Index first, const Word* mask, Index n) {
    if (n == 0)
        return;
    SelectionMask{mask, n}.forEachRun([&](Index p, Index q) { fillBits(words, first + p, first + q, fallback != 0); });
}

void PropertyDataBitVector::setDefaultRange(Index first, Index last) {
    fillBits(words, first, last, fallback != 0);
}

void PropertyDataBitVector::pushBackFrom(const PropertyData& source, Index index) {
    const bool bit = asBits(source).get(index);
    resize(bits + 1);
    set(bits - 1, bit);
}

void PropertyDataBitVector::insertFrom(const PropertyData& source, Index index, Index position) {
    const bool bit = asBits(source).get(index);
    openGap(position, 1);
    set(position, bit);
}

void PropertyDataBitVector::pushBackFrom(PropertyData&& source, Index index) {
    pushBackFrom(static_cast<const PropertyData&>(source), index);
}
void PropertyDataBitVector::insertFrom(PropertyData&& source, Index index, Index position) {
    insertFrom(static_cast<const PropertyData&>(source), index, position);
}
void PropertyDataBitVector::moveSelected(PropertyData&& source, Index first, const Word* mask, Index n, Index to,
                                         bool packed) {
    copySelected(static_cast<const PropertyData&>(source), first, mask, n, to, packed);
}
void PropertyDataBitVector::moveRange(PropertyData&& source, Index first, Index last, Index to) {
    copyRange(static_cast<const PropertyData&>(source), first, last, to);
}
void PropertyDataBitVector::appendSelected(PropertyData&& source, Index first, const Word* mask, Index n) {
    appendSelected(static_cast<const PropertyData&>(source), first, mask, n);
}
void PropertyDataBitVector::appendRange(PropertyData&& source, Index first, Index last) {
    appendRange(static_cast<const PropertyData&>(source), first, last);
}
void PropertyDataBitVector::insertSelected(PropertyData&& source, Index first, const Word* mask, Index n,
                                           Index position) {
    insertSelected(static_cast<const PropertyData&>(source), first, mask, n, position);
}
void PropertyDataBitVector::insertRange(PropertyData&& source, Index first, Index last, Index position) {
    insertRange(static_cast<const PropertyData&>(source), first, last, position);
}

void PropertyDataBitVector::appendSelected(const PropertyData& source, Index first, const Word* mask, Index n) {
    if (n == 0)
        return;
    const SelectionMask selection{mask, n};
    const Index selected = selection.count();
    if (selected == 0)
        return;
    Index write = bits;
    ensureWords(wordsFor(bits + selected));
    bits += selected;
    const PropertyDataBitVector& from = asBits(source);
    selection.forEachRun([&](Index p, Index q) {
        if (q - p == 1)
            set(write, from.get(first + p));
        else
            copyForward(words, write, from.words, first + p, q - p);
        write += q - p;
    });
}

void PropertyDataBitVector::appendRange(const PropertyData& source, Index first, Index last) {
    if (last <= first)
        return;
    const Index write = bits;
    ensureWords(wordsFor(bits + (last - first)));
    bits += last - first;
    copyForward(words, write, asBits(source).words, first, last - first);
}

void PropertyDataBitVector::openGap(Index position, Index k) {
    const Index old = bits;
    ensureWords(wordsFor(old + k));
    bits = old + k;
    copyBackward(words, position + k, words, position, old - position);
}

void PropertyDataBitVector::insertSelected(const PropertyData& source, Index first, const Word* mask, Index n,
                                           Index position) {
    if (n == 0)
        return;
    const PropertyDataBitVector& from = asBits(source);
    insertSelectedRuns(
        SelectionMask{mask, n}, first, position, &source == this, [&](Index p, Index k) { openGap(p, k); },
        [&](Index to, Index at, Index count) { copyBlock(words, to, from.words, at, count); });
}

void PropertyDataBitVector::insertRange(const PropertyData& source, Index first, Index last, Index position) {
    const PropertyDataBitVector& from = asBits(source);
    insertRangeRuns(
        first, last, position, &source == this, [&](Index p, Index k) { openGap(p, k); },
        [&](Index to, Index at, Index count) { copyBlock(words, to, from.words, at, count); });
}

} // namespace util::poly2d
