/*
 * A rule's arguments move between an operand stack and a compact store of their own. fill() does
 * all the storing, for takeTopOf() as for assign(), and picks the in-place form or a block;
 * pushOnto() reverses either form, and toStack() builds on it. The flag inPlace says which union
 * member is live, so it has to change together with the storage. As on the stack, values are split
 * by kind, and the tags record the order in which the kinds alternate.
 */
#include "shape/RuleArguments.h"

#include "shape/ShapeSlabs.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

// The counts, then the tags, the ints, the doubles and the references, each list after the one
// before at its own alignment.
struct RuleArguments::Block {
    std::uint32_t count;
    std::uint32_t ints;
    std::uint32_t doubles;
    std::uint32_t refs;

    // Rounds up to a multiple of alignment: 36 at 8 gives 43 / 8 * 8 = 40.
    static constexpr std::size_t alignUp(std::size_t offset, std::size_t alignment) {
        return (offset + alignment - 1) / alignment * alignment;
    }
    static std::size_t intsAt(std::size_t count) { return sizeof(Block) + sizeof(std::int32_t) * count; }
    // With a 16-byte header, three tags, two ints and a double aligned to 8, the ints start at 28
    // and end at 36, so the double goes to 40.
    static std::size_t doublesAt(std::size_t count, std::size_t ints) {
        return alignUp(intsAt(count) + sizeof(std::int32_t) * ints, alignof(double));
    }
    static std::size_t refsAt(std::size_t count, std::size_t ints, std::size_t doubles) {
        return alignUp(doublesAt(count, ints) + sizeof(double) * doubles, alignof(vm::TypedRef));
    }
    static std::size_t bytes(std::size_t count, std::size_t ints, std::size_t doubles, std::size_t refs) {
        return refsAt(count, ints, doubles) + sizeof(vm::TypedRef) * refs;
    }

    // The accessors below compute offsets from the stored counts, so the counts must be set before
    // any list is reached.
    std::byte* at(std::size_t offset) { return reinterpret_cast<std::byte*>(this) + offset; }
    const std::byte* at(std::size_t offset) const { return reinterpret_cast<const std::byte*>(this) + offset; }
    std::int32_t* tagValues() { return reinterpret_cast<std::int32_t*>(at(sizeof(Block))); }
    const std::int32_t* tagValues() const { return reinterpret_cast<const std::int32_t*>(at(sizeof(Block))); }
    std::int32_t* intValues() { return reinterpret_cast<std::int32_t*>(at(intsAt(count))); }
    const std::int32_t* intValues() const { return reinterpret_cast<const std::int32_t*>(at(intsAt(count))); }
    double* doubleValues() { return reinterpret_cast<double*>(at(doublesAt(count, ints))); }
    const double* doubleValues() const { return reinterpret_cast<const double*>(at(doublesAt(count, ints))); }
    vm::TypedRef* refValues() { return reinterpret_cast<vm::TypedRef*>(at(refsAt(count, ints, doubles))); }
    const vm::TypedRef* refValues() const {
        return reinterpret_cast<const vm::TypedRef*>(at(refsAt(count, ints, doubles)));
    }
};

// References in a block were constructed by hand and are destroyed by hand before the memory goes
// back. Numbers in place need no cleanup.
void RuleArguments::clear() noexcept {
    if (!inPlace) {
        vm::TypedRef* refs = block->refValues();
        for (std::uint32_t i = 0; i < block->refs; ++i)
            refs[i].~TypedRef();
        shapeslabs::release(block);
        inPlace = true;
    }
    count = 0;
}

RuleArguments::Block* RuleArguments::makeBlock(std::size_t count, std::size_t ints, std::size_t doubles,
                                               std::size_t refs) {
    auto* made = static_cast<Block*>(shapeslabs::allocate(Block::bytes(count, ints, doubles, refs)));
    made->count = static_cast<std::uint32_t>(count);
    made->ints = static_cast<std::uint32_t>(ints);
    made->doubles = static_cast<std::uint32_t>(doubles);
    made->refs = static_cast<std::uint32_t>(refs);
    return made;
}

// Everything is copied out of stack, which stays const here; only references may be moved, through
// movedFrom.
void RuleArguments::fill(const OperandStack& stack, std::size_t first, std::vector<vm::TypedRef>* movedFrom) {
    const std::size_t total = stack.height() - first;
    const auto [ints, doubles, refs] = stack.countKinds(first, stack.height());
    if (refs == 0 && total <= IN_PLACE) {
        clear();
        // Each kind's list is in push order, so the wanted values are its last ones. With tags
        // int, double, int, ints 7 and 9 and double 2.5, the top two values start at int index 1
        // and double index 0 and give 2.5, 9.
        std::size_t nextInt = stack.ints.size() - ints;
        std::size_t nextDouble = stack.doubles.size() - doubles;
        for (std::size_t k = 0; k < total; ++k) {
            tags[k] = static_cast<std::int8_t>(stack.tags[first + k]);
            if (tags[k] == OperandStack::TAG_INT)
                numbers[k].i = stack.ints[nextInt++];
            else
                numbers[k].d = stack.doubles[nextDouble++];
        }
        count = static_cast<std::uint32_t>(total);
        return;
    }
    Block* made = makeBlock(total, ints, doubles, refs);
    std::copy(stack.tags.end() - static_cast<std::ptrdiff_t>(total), stack.tags.end(), made->tagValues());
    std::copy(stack.ints.end() - static_cast<std::ptrdiff_t>(ints), stack.ints.end(), made->intValues());
    std::copy(stack.doubles.end() - static_cast<std::ptrdiff_t>(doubles), stack.doubles.end(), made->doubleValues());
    vm::TypedRef* to = made->refValues();
    for (std::size_t i = stack.refs.size() - refs; i < stack.refs.size(); ++i, ++to) {
        // The block is raw memory, so each reference is constructed in place; assigning would
        // treat garbage as a live object.
        if (movedFrom != nullptr)
            new (to) vm::TypedRef(std::move((*movedFrom)[i]));
        else
            new (to) vm::TypedRef(stack.refs[i]);
    }
    // The old values are dropped only after the new block is filled. This has to come before block
    // is overwritten, since it frees through that pointer, and before inPlace is set, since it
    // resets the flag.
    clear();
    block = made;
    inPlace = false;
    count = static_cast<std::uint32_t>(total);
}

void RuleArguments::takeTopOf(OperandStack& stack, std::size_t n) {
    fill(stack, stack.height() - n, &stack.refs);
    // Removes the numbers just copied and the moved-from references, so it must follow the fill.
    stack.drop(n);
}

void RuleArguments::assign(const OperandStack& values) {
    fill(values, 0, nullptr);
}

// The arguments are copied and kept, so they can be pushed again.
void RuleArguments::pushOnto(OperandStack& stack) const {
    if (inPlace) {
        for (std::size_t k = 0; k < count; ++k) {
            if (tags[k] == OperandStack::TAG_INT)
                stack.pushInt(numbers[k].i);
            else
                stack.pushDouble(numbers[k].d);
        }
        return;
    }
    // Whole lists can be appended kind by kind, because order matters only within each list and
    // the tags carry the interleaving.
    const std::int32_t* blockTags = block->tagValues();
    stack.tags.insert(stack.tags.end(), blockTags, blockTags + block->count);
    const std::int32_t* ints = block->intValues();
    stack.ints.insert(stack.ints.end(), ints, ints + block->ints);
    const double* doubles = block->doubleValues();
    stack.doubles.insert(stack.doubles.end(), doubles, doubles + block->doubles);
    const vm::TypedRef* refs = block->refValues();
    stack.refs.insert(stack.refs.end(), refs, refs + block->refs);
}

OperandStack RuleArguments::toStack() const {
    OperandStack values;
    pushOnto(values);
    return values;
}
