#pragma once

#include "core/moxx/ShapeImpl.h"
#include "generate/ShapeTree.h"
#include "rules/LBC.h"
#include "shape/Shape.h"
#include "vm/DerivationContext.h"

#include <memory>
#include <string>
#include <vector>

// A derivation context over a hand-made compiled rule (rule method "Default$Lot" without
// parameters at constant-pool entry 1, declared attributes only) and a tree
// root -> (a -> a1, b) built from its root shape.
struct HandoffFixture {
    HandoffFixture();

    void declare(const std::wstring& name, std::int32_t typeCode) { lbc->attributeTypes[name] = typeCode; }
    void setRootFloat(const std::wstring& name, double value);
    void setRootString(const std::wstring& name, const std::wstring& value);
    void setRootBool(const std::wstring& name, bool value);
    void setRootFloatArray(const std::wstring& name, std::vector<double> values);
    // Builds the tree; the leaves are a1 and b.
    void buildTree();
    std::shared_ptr<ShapeImpl> view(const Shape* shape) const {
        return std::make_shared<ShapeImpl>(shape, context, tree);
    }

    std::shared_ptr<LBC> lbc;
    std::shared_ptr<DerivationContext> context;
    std::shared_ptr<ShapeTree> tree;
    Shape* a = nullptr;
    Shape* a1 = nullptr;
    Shape* b = nullptr;
};
