// Running an operation sequence of a split, component split or polygon operation on one of its
// successor shapes, nested inside the running rule.
#include "vm/Processor.h"

#include "rules/LBC.h"
#include "shape/Shape.h"
#include "util/RuntimeErrorST.h"
#include "vm/CallFrame.h"
#include "vm/SRTracker.h"

#include <memory>
#include <string>

namespace {

const LBC::RuleMethod* findRuleMethod(const LBC& lbc, std::int32_t opSeq) {
    for (const LBC::CPEntry* entry : lbc.entries) {
        const LBC::RuleMethod* method = entry != nullptr ? entry->ruleMethod() : nullptr;
        if (method != nullptr && !method->noBody && method->methodIndex == opSeq)
            return method;
    }
    return nullptr;
}

// Closes the node the successor's run opened: the node is marked closed and the tracker climbs
// past the late-access nodes to the node's parent and past the late-access nodes above it.
void closeTrackerNode(SRTracker& tracker) {
    SRTrackerNode* node = tracker.current;
    if (node == nullptr)
        return;
    node->closed = 1;
    while (node != nullptr && node->kind == SRTrackerNode::LATE_ACCESS)
        node = node->parent;
    if (node != nullptr)
        node = node->parent;
    while (node != nullptr && node->kind == SRTrackerNode::LATE_ACCESS)
        node = node->parent;
    if (node != nullptr)
        tracker.current = node;
}

} // namespace

void Processor::applyRuleToSuccessor(std::unique_ptr<Shape> prototype, std::int32_t opSeq) {
    const LBC::RuleMethod* method = lbc != nullptr ? findRuleMethod(*lbc, opSeq) : nullptr;
    if (method == nullptr)
        throw util::RuntimeErrorST("SPU: no rule method with index " + std::to_string(opSeq) + ".");

    // The copy sits below the prototype, which is the current shape of the nested run.
    auto copy = std::make_unique<Shape>(*prototype, true);
    shapeStack.push_back(std::move(copy));
    shapeStack.push_back(std::move(prototype));
    const std::size_t stackDepth = shapeStack.size();
    if (srTracker != nullptr)
        srTracker->pushNode(SRTrackerNode::GENERAL);
    if (!frameStack.empty())
        operandStack.pushFrameArguments(*frameStack.back());
    call(*method);
    interpret();
    if (srTracker != nullptr)
        closeTrackerNode(*srTracker);
    // A sound method leaves the stack as it found it; a broken one must not take the caller's
    // shapes with it.
    while (shapeStack.size() > stackDepth - 2)
        shapeStack.pop_back();
}
