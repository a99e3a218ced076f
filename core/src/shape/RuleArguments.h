#pragma once

#include "values/OperandStack.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The values a shape's rule is called with: taken off the machine's operand stack when the shape
// is made, pushed back onto it when the shape's rule runs. Up to two numbers are held in place;
// more values, or any reference, are kept in one block sized to them, cut from the shape slabs of
// the thread that makes the shape. Held as an operand stack, whose inline room is meant for a
// machine's working values, they took 120 of a shape's 392 bytes: a city's trees are mostly their
// shapes, and a large tree's derivation is bound by the lines its new shapes are written to.
class RuleArguments {
public:
    RuleArguments() noexcept = default;
    ~RuleArguments() { clear(); }
    RuleArguments(const RuleArguments&) = delete;
    RuleArguments& operator=(const RuleArguments&) = delete;

    bool empty() const noexcept { return count == 0; }
    // The number of values.
    std::size_t height() const noexcept { return count; }
    void clear() noexcept;
    // Replaces the arguments by the top n values of stack, which leave it (n at most its height).
    void takeTopOf(OperandStack& stack, std::size_t n);
    // Replaces the arguments by copies of every value of the stack.
    void assign(const OperandStack& values);
    // Pushes the arguments onto the stack, the first one first.
    void pushOnto(OperandStack& stack) const;
    // The arguments as an operand stack of their own, for reading them by kind and formatting.
    OperandStack toStack() const;

private:
    struct Block;
    // Makes a block for the counts, its references not yet constructed.
    static Block* makeBlock(std::size_t count, std::size_t ints, std::size_t doubles, std::size_t refs);
    // Holds the values of stack from the index first on instead of its own; their references are
    // moved out of movedFrom (the stack's own list) when given, else copied.
    void fill(const OperandStack& stack, std::size_t first, std::vector<vm::TypedRef>* movedFrom);

    static constexpr std::size_t IN_PLACE = 2;
    union Number {
        std::int32_t i;
        double d;
    };

    std::uint32_t count = 0;
    // Whether the values are the numbers here rather than a block's.
    bool inPlace = true;
    // Their tags, while in place.
    std::int8_t tags[IN_PLACE] = {};
    union {
        Block* block;
        Number numbers[IN_PLACE];
    };
};
