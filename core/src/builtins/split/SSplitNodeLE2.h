#pragma once

#include "builtins/split/SSplitNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class Processor;
class Shape;
class SRTracker;

namespace RX {

class SSplitNodeLE2;
// Per repeat node, the repetitions already unrolled into its parent during one resolution.
using UnrolledRepetitions = std::map<const SSplitNodeLE2*, std::set<std::uint32_t>>;

// The private copy of a split pattern that a resolution with local edits works on: every node
// evaluates on its own copy of the current shape (with the edits that address it applied), and a
// repetition that edits address is unrolled into explicit clones of the repeat's children in
// front of the repeat.
class SSplitNodeLE2 : public SSplitNode {
public:
    // The deep conversion of a pattern node (leaves become SNLeafLE2).
    static std::shared_ptr<SSplitNodeLE2> convert(const SSplitNode& source);
    // A wrapper around a repeated top: a RATIO share of 1 that hands it the whole length.
    static std::shared_ptr<SSplitNodeLE2> wrap(std::shared_ptr<SSplitNodeLE2> node);
    // Copies the fields but no children, no shapes and no unrolling state.
    explicit SSplitNodeLE2(const SSplitNode& source);
    SSplitNodeLE2(const SSplitNodeLE2& other);
    ~SSplitNodeLE2() override;

    void evaluate(Processor& processor) override;
    virtual std::shared_ptr<SSplitNodeLE2> clone() const;

    // Unrolls the first edited repetition found below; true when the tree changed.
    bool rewriteRepeats(Processor& processor, UnrolledRepetitions& unrolled);
    void resetShapes();
    void fixTrackerAfterRewrite(SRTracker& tracker);

    std::map<std::uint32_t, SSplitNodeLE2*> groupMap; // child position -> the repeat it unrolls
    std::unique_ptr<Shape> shape;                     // the copy last evaluated on, off the stack
    bool isWrapper = false;
    bool rewritten = false;
    std::vector<std::unique_ptr<Shape>> remainderShapes;

protected:
    SSplitNodeLE2(SplitNodeKind kind, const SSplitNode& source);
    void collectCounted(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) override;
    Shape* currentShape() const { return shape ? shape.get() : stackShape; }
    void pushShapeCopy(Processor& processor);
    void popShape(Processor& processor);
    void addConverted(const SSplitNode& source);

private:
    void replaceWithUnrolled(std::vector<std::shared_ptr<SSplitNodeLE2>>& clones, SSplitNodeLE2* repeatNode);
    bool editsChangeValue(Processor& processor, SSplitNodeLE2& x, std::uint32_t instance);

    Shape* stackShape = nullptr; // the copy while the shape stack holds it
};

class SNLeafLE2 : public SSplitNodeLE2 {
public:
    explicit SNLeafLE2(const SSplitNode& source);
    ~SNLeafLE2() override;

    void distribute(std::int32_t phase) override;
    double fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& out, double length) override;
    std::uint64_t countLeafRecords() const override;
    std::shared_ptr<SSplitNodeLE2> clone() const override;

protected:
    void collectCounted(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) override;
};

} // namespace RX
