// The builtins with which compiled rule code builds a selector pattern node by node before it
// hands the pattern to the operation that reads it.
#include "vm/Processor.h"

#include "builtins/split/SplitNode.h"
#include "util/RuntimeErrorST.h"

#include <memory>

vm::SplitNodeRef Processor::createSplitRoot(std::int32_t) {
    return std::make_shared<RX::SplitNodeParent>();
}

vm::SplitNodeRef Processor::createSplitNodeComp(std::int32_t selector, double value, bool repeat, std::int32_t) {
    return std::make_shared<RX::SplitNode>(selector, -1, value, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeComp(std::int32_t selector, std::int32_t valueMethod, bool repeat,
                                                std::int32_t) {
    return std::make_shared<RX::SplitNode>(selector, valueMethod, 0.0, repeat);
}

void Processor::addSplitNode(const vm::SplitNodeRef& parent, const vm::SplitNodeRef& child) {
    auto* owner = dynamic_cast<RX::SplitNodeParent*>(parent.get());
    if (owner == nullptr)
        throw util::RuntimeErrorST("illegal split pattern node");
    owner->addChild(child);
}

void Processor::addOpSeq(const vm::SplitNodeRef& node, std::int32_t opSeq) {
    node->opSeq = opSeq;
}
