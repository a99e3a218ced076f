#include "SplitTestSupport.h"

#include "shape/Shape.h"

namespace splittest {

std::shared_ptr<RX::SNLeaf> leaf(std::int32_t scale, double value, std::int32_t opSeq) {
    auto node = std::make_shared<RX::SNLeaf>(scale, -1, value, false);
    node->opSeq = opSeq;
    return node;
}

std::shared_ptr<RX::SSplitNode> group(bool repeat, const std::vector<std::shared_ptr<RX::SSplitNode>>& parts,
                                      std::int32_t scale, double value) {
    auto node = std::make_shared<RX::SSplitNode>(scale, -1, value, repeat);
    for (const auto& part : parts)
        node->addChild(part);
    return node;
}

std::vector<double> layOut(Processor& p, RX::SSplitNode& top, double length) {
    top.layOut(p, length);
    std::vector<RX::SplitLeafRecord> records;
    top.collectLeaves(records, nullptr);
    std::vector<double> sizes;
    for (const auto& r : records)
        sizes.push_back(r.size);
    return sizes;
}

Processor& insideStart(testsupport::RuleRunner& r) {
    Processor& p = r.processor;
    p.predecessorShape = &r.shape;
    p.shapeStack.clear();
    p.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
    p.operandStack.clear();
    p.call(r.method("Start", "()V"));
    return p;
}

std::vector<std::string> ruleMessages(const Processor& p) {
    std::vector<std::string> out;
    for (const auto& e : p.lumoErrors) {
        const std::wstring m = e->getMessage();
        out.emplace_back(m.begin(), m.end());
    }
    return out;
}

} // namespace splittest
