#pragma once

#include "core/moxx/ShapeImpl.h"
#include "generate/ShapeTree.h"
#include "rules/LBC.h"
#include "shape/Shape.h"
#include "vm/DerivationContext.h"

#include <memory>
#include <string>

// A derivation context over a hand-made compiled rule (declared attribute types only, one rule
// method), its root shape, and a tree root -> (A -> A1, B) derived from it.
struct ShapeViewFixture {
    ShapeViewFixture();

    // Declares the attribute in the compiled rule and stores the value on the root.
    void declare(const std::wstring& name, std::int32_t typeCode) { lbc->attributeTypes[name] = typeCode; }
    void setRootFloat(const std::wstring& name, double value);
    void setRootFloatArray(const std::wstring& name, std::vector<double> values, std::uint64_t rows);
    void setRootString(const std::wstring& name, const std::wstring& value);

    // Builds the tree from the root as it is now.
    void buildTree();
    std::shared_ptr<ShapeImpl> view(const Shape* shape) const {
        return std::make_shared<ShapeImpl>(shape, context, tree);
    }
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
