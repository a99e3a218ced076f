#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The typed operand stack of the rule machine, also the type of every shape's rule arguments:
// one tag per operand in push order, and one value stack per kind. The operand at height h with
// tag t is the k-th entry of the stack of kind t, k being the number of tags t below h. Pops do
// not check tags: the bytecode pops what it pushed.
class OperandStack {
public:
    static constexpr std::int32_t TAG_INT = 0;
    static constexpr std::int32_t TAG_DOUBLE = 1;
    static constexpr std::int32_t TAG_REF = 2;

    // A shared reference to a string, array, split pattern or enum value, or null.
    using Ref = std::shared_ptr<void>;

    void pushInt(std::int32_t value);
    void pushDouble(double value);
    void pushRef(const Ref& value);
    std::int32_t popInt();
    double popDouble();
    // The reference is moved out.
    Ref popRef();

    // Removes the top n operands, whatever their kinds.
    void drop(std::size_t n);
    // Replaces the whole content of target by the top n operands, in stack order, and removes them
    // here. n must not exceed the height.
    void moveTopTo(OperandStack& target, std::size_t n);
    // Empties all four stacks (references released), keeping their storage.
    void clear();

    std::size_t height() const { return tags.size(); }
    bool empty() const { return tags.empty(); }

    std::vector<std::int32_t> tags;
    std::vector<std::int32_t> ints;
    std::vector<double> doubles;
    std::vector<Ref> refs;
};
