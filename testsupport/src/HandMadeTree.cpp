/*
 * Sets up a small shape tree by hand, without running a rule. The constructor makes a rule file
 * with a single rule and a context whose root shape refers to it, the setters put attributes on
 * that root, and buildTree makes the tree from it. The setters therefore belong before buildTree.
 */
#include "testsupport/HandMadeTree.h"

namespace testsupport {

HandMadeTree::HandMadeTree() : lbc(std::make_shared<LBC>()) {
    auto* method = new LBC::RuleMethod();
    method->name = L"Default$Lot";
    method->namePrefix = L"Default";
    method->descriptor = L"()V";
    method->cpIndex = 1;
    method->isRule = true;
    // Entry 0 stays null so that the rule sits at index 1, the number that the method's cpIndex
    // and the root shape's ruleIndex both give.
    lbc->entries = {nullptr, new LBC::CPEntry(LBC::CPEntry::RULE_CALL, method)};
    context = std::make_shared<DerivationContext>(lbc, EnvironmentSettings());
    context->rootShape = std::make_unique<Shape>();
    context->rootShape->ruleIndex = 1;
    context->initialShapeName = L"lot 7";
}

void HandMadeTree::setRootFloat(const std::wstring& name, double value) {
    Shape& root = *context->rootShape;
    // The store hands back the index of the set that includes the new value; without assigning it,
    // the root would go on referring to its earlier set. The other setters work the same way.
    root.attrIndexSet = context->attributeStore.setFloat(root.attrIndexSet, name, value);
}

void HandMadeTree::setRootBool(const std::wstring& name, bool value) {
    Shape& root = *context->rootShape;
    root.attrIndexSet = context->attributeStore.setBool(root.attrIndexSet, name, value);
}

void HandMadeTree::setRootString(const std::wstring& name, const std::wstring& value) {
    Shape& root = *context->rootShape;
    root.attrIndexSet =
        context->attributeStore.setString(root.attrIndexSet, name, std::make_shared<const std::wstring>(value));
}

void HandMadeTree::setRootFloatArray(const std::wstring& name, std::vector<double> values, std::uint64_t rows) {
    Shape& root = *context->rootShape;
    auto data = std::make_shared<const std::vector<double>>(std::move(values));
    root.attrIndexSet = context->attributeStore.setFloatArray(root.attrIndexSet, name,
                                                              std::make_shared<const RX::FloatArray>(data, rows));
}

void HandMadeTree::buildTree() {
    tree = std::make_shared<ShapeTree>(context, *context->rootShape);
    a = new Shape(*tree->root, true);
    tree->addShape(tree->root, a);
    b = new Shape(*tree->root, true);
    tree->addShape(tree->root, b);
    a1 = new Shape(*a, true);
    tree->addShape(a, a1);
    // The root has the children a and b, and a has the child a1. As a has a child it is no leaf,
    // which leaves a1 and b.
    tree->leaves = {a1, b};
}

} // namespace testsupport
