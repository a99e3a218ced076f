#pragma once

// Test programs on the static core only: the fixture reaches the core's internals.
#include "core/moxx/shapeview/ShapeImpl.h"
#include "generate/ShapeTree.h"
#include "rules/LBC.h"
#include "shape/Shape.h"
#include "vm/DerivationContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A derivation context over a hand-made compiled rule (the rule method "Default$Lot" without
// parameters at constant-pool entry 1, declared attribute types only), its root shape named
// "lot 7", and a tree root -> (a -> a1, b) built from that root, with the leaves a1 and b.
struct HandMadeTree {
    HandMadeTree();

    // Declares the attribute in the compiled rule; the setters store a value on the root.
    void declare(const std::wstring& name, std::int32_t typeCode) { lbc->attributeTypes[name] = typeCode; }
    void setRootFloat(const std::wstring& name, double value);
    void setRootBool(const std::wstring& name, bool value);
    void setRootString(const std::wstring& name, const std::wstring& value);
    void setRootFloatArray(const std::wstring& name, std::vector<double> values, std::uint64_t rows = 1);

    // Builds the tree from the root as it is now.
    void buildTree();
    std::shared_ptr<ShapeImpl> view(const Shape* shape) const {
        return std::make_shared<ShapeImpl>(shape, context, tree);
    }
    // The view of the initial shape, before any tree.
    std::shared_ptr<ShapeImpl> initialView() const {
        return std::make_shared<ShapeImpl>(context->rootShape.get(), context, nullptr);
    }

    std::shared_ptr<LBC> lbc;
    std::shared_ptr<DerivationContext> context;
    std::shared_ptr<ShapeTree> tree;
    Shape* a = nullptr;
    Shape* a1 = nullptr;
    Shape* b = nullptr;
};

} // namespace testsupport
