// Running an operation sequence of a split, component split or polygon operation on one of its
// successor shapes, nested inside the running rule.
#include "vm/Processor.h"

#include "builtins/split/RuleCalls.h"
#include "builtins/split/TrackerNodes.h"
#include "rules/LBC.h"
#include "shape/Shape.h"
#include "util/RuntimeErrorST.h"
#include "values/CallFrame.h"
#include "vm/SRTracker.h"

#include <memory>
#include <string>

void Processor::applyRuleToSuccessor(std::unique_ptr<Shape> prototype, std::int32_t opSeq) {
    const LBC::RuleMethod* method = split::findRuleMethod(lbc, opSeq);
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
        split::closeTrackerNode(*srTracker);
    // A sound method leaves the stack as it found it; a broken one must not take the caller's
    // shapes with it.
    while (shapeStack.size() > stackDepth - 2)
        shapeStack.pop_back();
}
