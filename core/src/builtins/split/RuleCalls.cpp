/*
 * Finds a compiled rule method by index and runs it on the processor's own operand stack. A null
 * LBC, an unknown index and a method without a body all end in the same error, raised before the
 * stack is touched.
 */
#include "builtins/split/RuleCalls.h"

#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "values/CallFrame.h"
#include "vm/Processor.h"
#include "vm/ShapePlacement.h"

#include <algorithm>
#include <string>

namespace split {

const LBC::RuleMethod* findRuleMethod(const LBC* lbc, std::int32_t index) {
    const LBC::RuleMethod* method = lbc != nullptr ? ruleMethodOf(*lbc, index) : nullptr;
    return method != nullptr && !method->noBody ? method : nullptr;
}

void callForResult(Processor& processor, std::int32_t index, std::int32_t tag) {
    const LBC::RuleMethod* method = findRuleMethod(processor.lbc, index);
    if (method == nullptr)
        throw util::RuntimeErrorST("SPU: no rule method with index " + std::to_string(index) + ".");
    OperandStack& stack = processor.operandStack;
    // Taken before the arguments are pushed, so the check below expects them gone and one result
    // in their place.
    const std::size_t before = stack.height();
    if (!processor.frameStack.empty())
        stack.pushFrameArguments(*processor.frameStack.back());
    processor.call(*method);
    processor.interpret();
    // The pops below do not check tags, so a method that returned nothing or a value of another
    // kind must not get that far.
    if (stack.height() != before + 1 || stack.tags.back() != tag) {
        // With before = 4, a height of 6 drops 2; min makes a height of 3 drop 0 instead of
        // wrapping around.
        stack.drop(stack.height() - std::min(stack.height(), before));
        throw util::RuntimeErrorST("SPU: rule method '" + util::StringUtils::toUTF8(method->name + method->descriptor) +
                                   "' returned no value of the expected kind.");
    }
}

} // namespace split
