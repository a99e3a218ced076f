// The builtins with which compiled rule code builds a split or selector pattern node by node
// before it hands the pattern to the operation that reads it, and the style selector table.
#include "vm/Processor.h"

#include "builtins/BodySupport.h"
#include "builtins/split/SSplitNode.h"
#include "builtins/split/SplitNode.h"
#include "util/RecycledBlocks.h"
#include "util/RuntimeErrorST.h"
#include "vm/DerivationContext.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

// A pattern lives for the rule run that builds it, several nodes for every split: its node
// blocks are reused (util/RecycledBlocks.h) where the general allocator took a list walk and a
// merge on every free.
template <typename Node, typename... Args> vm::SplitNodeRef makeNode(Args&&... args) {
    return std::allocate_shared<Node>(util::recycledblocks::Allocator<Node>(), std::forward<Args>(args)...);
}

vm::SplitNodeRef selectorNode(std::int32_t selector, std::int32_t valueMethod, double value, bool repeat) {
    return makeNode<RX::SplitNode>(selector, valueMethod, value, repeat);
}

// A part (no children) never repeats itself; only groups do.
vm::SplitNodeRef splitNode(std::int32_t scale, std::int32_t valueMethod, double value, bool repeat,
                           std::int32_t hasChildren) {
    if (hasChildren == 0)
        return makeNode<RX::SNLeaf>(scale, valueMethod, value, false);
    return makeNode<RX::SSplitNode>(scale, valueMethod, value, repeat);
}

} // namespace

vm::SplitNodeRef Processor::createSplitRoot(std::int32_t) {
    return makeNode<RX::SplitNodeParent>();
}

vm::SplitNodeRef Processor::createSplitNodeComp(std::int32_t selector, double value, bool repeat, std::int32_t) {
    return selectorNode(selector, -1, value, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeComp(std::int32_t selector, std::int32_t valueMethod, bool repeat,
                                                std::int32_t) {
    return selectorNode(selector, valueMethod, 0.0, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeInnerRectangle(std::int32_t selector, double value, bool repeat,
                                                          std::int32_t) {
    return selectorNode(selector, -1, value, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeInnerRectangle(std::int32_t selector, std::int32_t valueMethod,
                                                          bool repeat, std::int32_t) {
    return selectorNode(selector, valueMethod, 0.0, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeSetback(std::int32_t selector, double value, bool repeat, std::int32_t) {
    return selectorNode(selector, -1, value, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeSetback(std::int32_t selector, std::int32_t valueMethod, bool repeat,
                                                   std::int32_t) {
    return selectorNode(selector, valueMethod, 0.0, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeShapeLUO(std::int32_t selector, double value, bool repeat, std::int32_t) {
    return selectorNode(selector, -1, value, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeShapeLUO(std::int32_t selector, std::int32_t valueMethod, bool repeat,
                                                    std::int32_t) {
    return selectorNode(selector, valueMethod, 0.0, repeat);
}

vm::SplitNodeRef Processor::createSplitNodeScale(std::int32_t scale, double value, bool repeat,
                                                 std::int32_t hasChildren) {
    return splitNode(scale, -1, value, repeat, hasChildren);
}

vm::SplitNodeRef Processor::createSplitNodeScale(std::int32_t scale, std::int32_t valueMethod, bool repeat,
                                                 std::int32_t hasChildren) {
    return splitNode(scale, valueMethod, 0.0, repeat, hasChildren);
}

void Processor::addSplitNode(const vm::SplitNodeRef& parent, const vm::SplitNodeRef& child) {
    RX::SplitNodeParent* const owner = RX::asParent(parent.get());
    if (owner == nullptr)
        throw util::RuntimeErrorST("illegal split pattern node");
    owner->addChild(child);
}

void Processor::addOpSeq(const vm::SplitNodeRef& node, std::int32_t opSeq) {
    node->opSeq = opSeq;
}

// The table is shared by every worker of the derivation, so both builtins hold its lock.
void Processor::setStyleSelector(std::int32_t index, std::int32_t value) {
    if (index < 0)
        throw util::RuntimeErrorST("illegal style selector index " + std::to_string(index));
    const auto size = static_cast<std::uint64_t>(index) + 1;
    checkMaxArraySize(size, values::arrayLimit(*this));
    DerivationContext& context = *derivationContext;
    const std::lock_guard<std::mutex> held(context.styleSelectorsMutex);
    context.styleSelectors.resize(size);
    context.styleSelectors[static_cast<std::size_t>(index)] = value;
}

std::int32_t Processor::getStyleSelector(std::int32_t index) {
    DerivationContext& context = *derivationContext;
    const std::lock_guard<std::mutex> held(context.styleSelectorsMutex);
    if (index < 0 || static_cast<std::size_t>(index) >= context.styleSelectors.size())
        return 0;
    return context.styleSelectors[static_cast<std::size_t>(index)];
}
