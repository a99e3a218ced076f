#pragma once

#include "mox/API.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace moxx {

class AssetError;
class GenerateContext;
class Shape;

// Hands out the shapes of one initial shape one by one, in an order fixed when the iterator is
// made. Each call returns a new view; an empty pointer marks the end, and keeps doing so.
class MOX_CORE_API ShapeIterator {
public:
    ShapeIterator();
    ShapeIterator(const ShapeIterator&);
    ShapeIterator& operator=(const ShapeIterator&);
    virtual std::shared_ptr<Shape> getNext() = 0;
    virtual ~ShapeIterator();
};

// The iterators over the shape tree of initial shape `index` of a generate request. Making one
// derives the tree (or takes the current or cached one) and keeps it alive; a failed derivation
// propagates. The context must be the core's own (std::invalid_argument otherwise) and index below
// its initial-shape count (std::out_of_range otherwise).

// The root, then level by level, each shape's children in order.
class MOX_CORE_API BreadthFirstIterator : public ShapeIterator {
public:
    static std::shared_ptr<BreadthFirstIterator> create(GenerateContext& context, std::size_t index);
};

// Pre-order: a shape, then each child's subtree in order.
class MOX_CORE_API DepthFirstIterator : public ShapeIterator {
public:
    static std::shared_ptr<DepthFirstIterator> create(GenerateContext& context, std::size_t index);
};

// The leaves in the order of the tree's leaf list.
class MOX_CORE_API LeafIterator : public ShapeIterator {
public:
    static std::shared_ptr<LeafIterator> create(GenerateContext& context, std::size_t index);
};

// The shapes with the given ids in list order (repeats repeat, 0 is skipped); an id that names no
// shape fails with "ShapeTree::visitSelectedShapes : illegal id <id>".
class MOX_CORE_API SelectedShapesIterator : public ShapeIterator {
public:
    static std::shared_ptr<SelectedShapesIterator> create(GenerateContext& context, std::size_t index,
                                                          const std::vector<std::int32_t>& ids);
};

// The shapes that printed, in ascending id order.
class MOX_CORE_API LumoPrintIterator : public ShapeIterator {
public:
    static std::shared_ptr<LumoPrintIterator> create(GenerateContext& context, std::size_t index);
};

// The shapes with rule errors, in ascending id order, and the asset errors of the initial shape.
class MOX_CORE_API LumoErrorIterator : public ShapeIterator {
public:
    static std::shared_ptr<LumoErrorIterator> create(GenerateContext& context, std::size_t index);
    // Replaces the content of errors: the problems found while the rule file was read, then those
    // of the geometry, texture, text-file and table-file resolutions, each in record order.
    virtual void getAssetErrors(std::vector<std::shared_ptr<AssetError>>& errors) const = 0;
};

// The shapes with at least one report, in ascending id order, each once.
class MOX_CORE_API LumoReportIterator : public ShapeIterator {
public:
    static std::shared_ptr<LumoReportIterator> create(GenerateContext& context, std::size_t index);
};

// One view of the initial shape before derivation (no tree): its attribute initialiser runs, no
// rule of the derivation does. A null initial shape gives std::invalid_argument.
class MOX_CORE_API InitialShapeIterator : public ShapeIterator {
public:
    static std::shared_ptr<InitialShapeIterator> create(GenerateContext& context, std::size_t index);
};

} // namespace moxx
