/*
 * Keeps the tag list and the three value lists in step: each operation takes the same operands
 * from, or adds them to, the tags and the value lists. Pushes and pops handle one operand, while
 * drop and moveTopTo first count the kinds among the top tags to learn how much to cut from each
 * list. No height is checked, so the caller must know that enough operands are there.
 */
#include "vm/OperandStack.h"

#include <iterator>

void OperandStack::pushInt(std::int32_t value) {
    ints.push_back(value);
    tags.push_back(TAG_INT);
}

void OperandStack::pushDouble(double value) {
    doubles.push_back(value);
    tags.push_back(TAG_DOUBLE);
}

void OperandStack::pushRef(const Ref& value) {
    refs.push_back(value);
    tags.push_back(TAG_REF);
}

std::int32_t OperandStack::popInt() {
    tags.pop_back();
    const std::int32_t value = ints.back();
    ints.pop_back();
    return value;
}

double OperandStack::popDouble() {
    tags.pop_back();
    const double value = doubles.back();
    doubles.pop_back();
    return value;
}

OperandStack::Ref OperandStack::popRef() {
    tags.pop_back();
    Ref value = std::move(refs.back());
    refs.pop_back();
    return value;
}

namespace {

struct KindCounts {
    std::size_t ints = 0;
    std::size_t doubles = 0;
    std::size_t refs = 0;
};

// With tags int, double, int and n = 2 this gives one int and one double. An n above the height
// would wrap the start index.
KindCounts countTop(const std::vector<std::int32_t>& tags, std::size_t n) {
    KindCounts c;
    for (std::size_t i = tags.size() - n; i < tags.size(); ++i) {
        if (tags[i] == OperandStack::TAG_INT)
            ++c.ints;
        else if (tags[i] == OperandStack::TAG_DOUBLE)
            ++c.doubles;
        else
            ++c.refs;
    }
    return c;
}

} // namespace

void OperandStack::drop(std::size_t n) {
    const KindCounts c = countTop(tags, n);
    tags.resize(tags.size() - n);
    ints.resize(ints.size() - c.ints);
    doubles.resize(doubles.size() - c.doubles);
    refs.resize(refs.size() - c.refs);
}

void OperandStack::moveTopTo(OperandStack& target, std::size_t n) {
    const KindCounts c = countTop(tags, n);
    // target must be another stack, as this would otherwise empty the source before it is copied.
    target.clear();
    target.tags.assign(tags.end() - static_cast<std::ptrdiff_t>(n), tags.end());
    target.ints.assign(ints.end() - static_cast<std::ptrdiff_t>(c.ints), ints.end());
    target.doubles.assign(doubles.end() - static_cast<std::ptrdiff_t>(c.doubles), doubles.end());
    target.refs.assign(refs.end() - static_cast<std::ptrdiff_t>(c.refs), refs.end());
    drop(n);
}

void OperandStack::clear() {
    tags.clear();
    ints.clear();
    doubles.clear();
    refs.clear();
}
