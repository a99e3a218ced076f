// Running an operation sequence of a split, component split or polygon operation on one of its
// successor shapes, nested inside the running rule.
#include "vm/Processor.h"

#include "builtins/split/RuleCalls.h"
#include "builtins/split/TrackerNodes.h"
#include "rules/LBC.h"
#include "rules/Opcodes.h"
#include "shape/Shape.h"
#include "util/NativeStack.h"
#include "util/RuntimeErrorST.h"
#include "values/CallFrame.h"
#include "vm/BytecodeVerifier.h"
#include "vm/SRTracker.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

using rules::byteOf;
using Op = rules::Opcode;

// The rule index of a sequence that does nothing but start its successor rule ("sipush rule,
// iconst_2, invokestatic createShape, return"), the form most parts compile to; -1 for others.
std::int32_t successorOnlyRule(const LBC& lbc, const LBC::RuleMethod& method) {
    if (!method.isRule || method.argumentCount != 0 || !method.localKinds.empty())
        return -1;
    const std::vector<std::uint8_t>& c = method.code;
    std::size_t at = 0;
    std::int32_t rule = -1;
    if (c.size() == 8 && c[0] == byteOf(Op::SIPUSH)) {
        rule = (static_cast<std::int32_t>(c[1]) << 8) | c[2];
        at = 3;
    } else if (c.size() == 7 && c[0] == byteOf(Op::BIPUSH)) {
        rule = c[1];
        at = 2;
    } else {
        return -1;
    }
    if (c[at] != byteOf(Op::ICONST_2) || c[at + 1] != byteOf(Op::INVOKESTATIC) || c[at + 4] != byteOf(Op::RETURN))
        return -1;
    const std::size_t index = (static_cast<std::size_t>(c[at + 2]) << 8) | c[at + 3];
    if (index >= lbc.entries.size() || lbc.entries[index] == nullptr ||
        lbc.entries[index]->kind != LBC::CPEntry::CREATE_SHAPE)
        return -1;
    return rule;
}

} // namespace

void Processor::applyRuleToSuccessor(std::unique_ptr<Shape> prototype, std::int32_t opSeq) {
    const LBC::RuleMethod* method = split::findRuleMethod(lbc, opSeq);
    if (method == nullptr)
        throw util::RuntimeErrorST("SPU: no rule method with index " + std::to_string(opSeq) + ".");

    // A sequence that only starts its successor rule gets the successor the machine would make,
    // without the copy below, the frame and the instructions. Whatever could fail or be seen on
    // the way (a tracker, arguments, the depth limits, a refused method) takes the full run.
    const std::int32_t rule = successorOnlyRule(*lbc, *method);
    if (rule >= 0 && srTracker == nullptr && (frameStack.empty() || frameStack.back()->argCount == 0) &&
        static_cast<std::int64_t>(frameStack.size()) < maxFuncCallDepth &&
        nestedInterpretations < MAX_NESTED_INTERPRETATIONS && !util::nativeStackBelow(util::RULE_STACK_MARGIN) &&
        (verifiedMethods.contains(*lbc, *method) || lbc->getBytecodeVerdict(*method).empty())) {
        vm::verifyCall(*lbc, *method, operandStack, frameStack.empty() ? 0 : frameStack.back()->base,
                       verifiedMethods);
        // The copy below the prototype would have stepped its stream.
        prototype->random.next();
        if (!prototype->hasGeometryElements())
            return;
        // The prototype is nobody else's: it becomes the successor rather than being copied.
        std::unique_ptr<Shape> successor;
        if (prototype->parent == nullptr && prototype->children.empty()) {
            successor = std::move(prototype);
            successor->becomeOwnSuccessor();
        } else {
            successor = std::make_unique<Shape>(*prototype, true);
        }
        successor->ruleIndex = rule;
        successors.push_back(std::move(successor));
        return;
    }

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
