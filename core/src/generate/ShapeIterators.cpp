/*
 * Serves the shapes of one initial shape through the public iterator interfaces. Each create
 * function checks the context and index, and the tree-based ones then fetch the shape tree, whose
 * pointers the iterator's constructor collects into a list in the order of its kind. After that
 * getNext only steps a position through the list and wraps the shape there in a new view, so
 * shapes added to the tree later don't appear. The initial shape iterator needs no tree: it sets
 * up a derivation context of its own and gives out that context's root shape once.
 */
#include "core/moxx/shapeview/ShapeImpl.h"
#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "moxx/AssetError.h"
#include "moxx/ShapeIterator.h"
#include "vm/DerivationContext.h"

#include <set>
#include <stdexcept>
#include <string>

namespace {

// Callers index the request's initial shapes with the same index afterwards, so it is checked here
// first: with a count of 3, index 2 passes and 3 throws.
GenerateContextImpl& coreContext(moxx::GenerateContext& context, std::size_t index) {
    auto* impl = dynamic_cast<GenerateContextImpl*>(&context);
    if (impl == nullptr)
        throw std::invalid_argument("shape iterators: the generate context was not made by this library");
    if (index >= impl->getInitialShapeCount())
        throw std::out_of_range("shape iterators: initial shape index " + std::to_string(index) +
                                " is not below the count " + std::to_string(impl->getInitialShapeCount()));
    return *impl;
}

// The tree of one initial shape and its shapes in the iterator's order, taken at creation; each
// getNext makes a new view of the next shape.
template <typename Interface> class TreeShapesIterator : public Interface {
public:
    // After the last shape the position stays at the list's size, so further calls return null
    // again.
    std::shared_ptr<moxx::Shape> getNext() override {
        if (position >= shapes.size())
            return nullptr;
        // The listed pointer owns nothing, so the view is handed the tree that owns the shape
        // along with it.
        return std::make_shared<ShapeImpl>(shapes[position++], shapeTree->derivationContext, shapeTree);
    }

protected:
    // Leaves the list empty; the derived constructors fill it through the shapeTree member, since
    // their own parameter has been moved from by then.
    explicit TreeShapesIterator(std::shared_ptr<ShapeTree> tree) : shapeTree(std::move(tree)) {}

    std::shared_ptr<ShapeTree> shapeTree;
    // Owned by the tree, which shapeTree keeps alive; a shape deleted from the tree during the
    // iteration would leave a dangling pointer here.
    std::vector<Shape*> shapes;
    std::size_t position = 0;
};

// Fills the list by visiting the tree's shapes whose ids are in the set, in ascending id order.
template <typename Interface> class IdSetIterator : public TreeShapesIterator<Interface>, public ShapeVisitor {
public:
    void visit(Shape* shape) override { this->shapes.push_back(shape); }

protected:
    // An id without a shape is passed over: for the ids 2, 5 and 7 with no shape at 5, the list
    // holds the shapes 2 and 7. The ids are read only during construction, so a temporary set will
    // do.
    IdSetIterator(std::shared_ptr<ShapeTree> tree, const std::set<std::int32_t>& ids)
        : TreeShapesIterator<Interface>(std::move(tree)) {
        for (const std::int32_t id : ids)
            if (Shape* shape = this->shapeTree->getShape(id))
                visit(shape);
    }
};

class BreadthFirstIteratorImpl final : public TreeShapesIterator<moxx::BreadthFirstIterator> {
public:
    explicit BreadthFirstIteratorImpl(std::shared_ptr<ShapeTree> tree) : TreeShapesIterator(std::move(tree)) {
        // The walk puts the root in its work list unchecked and would read through null; without a
        // root the iterator is simply empty.
        if (shapeTree->root == nullptr)
            return;
        CollectBFShapesVisitor collect(&shapes);
        shapeTree->visitBreadthFirst(collect);
    }
};

class DepthFirstIteratorImpl final : public TreeShapesIterator<moxx::DepthFirstIterator> {
public:
    explicit DepthFirstIteratorImpl(std::shared_ptr<ShapeTree> tree) : TreeShapesIterator(std::move(tree)) {
        if (shapeTree->root == nullptr)
            return;
        // The collector writes straight into the iterator's list, each parent ahead of its
        // children.
        CollectDFShapesVisitor collect(&shapes);
        shapeTree->visitDepthFirst(collect);
    }
};

class SelectedShapesIteratorImpl final : public TreeShapesIterator<moxx::SelectedShapesIterator> {
public:
    // The list follows the order of ids and repeats duplicates: 5, 0, 5 gives shape 5 twice, as 0
    // is skipped. An id that names no shape throws out of the constructor, and so out of create.
    SelectedShapesIteratorImpl(std::shared_ptr<ShapeTree> tree, const std::vector<std::int32_t>& ids)
        : TreeShapesIterator(std::move(tree)) {
        // Starts without an output vector; the walk sets it to the list and takes it away again.
        CollectSelectedShapesVisitor collect;
        shapeTree->visitSelectedShapes(collect, ids, shapes);
    }
};

class LumoPrintIteratorImpl final : public IdSetIterator<moxx::LumoPrintIterator> {
public:
    // The tree is copied, not moved, into the first argument: arguments are evaluated in no fixed
    // order, and a move could empty the pointer before the second one reads the ids through it.
    explicit LumoPrintIteratorImpl(std::shared_ptr<ShapeTree> tree) : IdSetIterator(tree, tree->prints.ids) {}
};

class LumoErrorIteratorImpl final : public IdSetIterator<moxx::LumoErrorIterator> {
public:
    explicit LumoErrorIteratorImpl(std::shared_ptr<ShapeTree> tree) : IdSetIterator(tree, tree->errors.ids) {}

    void getAssetErrors(std::vector<std::shared_ptr<moxx::AssetError>>& errors) const override {
        DerivationContext& context = *shapeTree->derivationContext;
        // Replaces what the caller's vector held, so it has to come before the caches are handed
        // the same vector. The result belongs to the whole context and doesn't depend on the
        // iterator's position.
        errors = context.assetErrors;
        context.geometryConverter.geometryCache.collectErrors(errors);
        context.textureCache.collectErrors(errors);
        context.textFileCache.collectErrors(errors);
        context.tableFileCache.collectErrors(errors);
    }
};

// The ids of shapes with bool, float or string reports, merged so that each comes once.
std::set<std::int32_t> reportShapeIds(const ShapeTree& tree) {
    // With bool reports on 2 and 5, float reports on 5 and string reports on 3, the result is 2,
    // 3, 5.
    std::set<std::int32_t> ids = tree.boolReports.ids;
    ids.insert(tree.floatReports.ids.begin(), tree.floatReports.ids.end());
    ids.insert(tree.stringReports.ids.begin(), tree.stringReports.ids.end());
    return ids;
}

class LumoReportIteratorImpl final : public IdSetIterator<moxx::LumoReportIterator> {
public:
    explicit LumoReportIteratorImpl(std::shared_ptr<ShapeTree> tree) : IdSetIterator(tree, reportShapeIds(*tree)) {}
};

class InitialShapeIteratorImpl final : public moxx::InitialShapeIterator {
public:
    explicit InitialShapeIteratorImpl(std::shared_ptr<DerivationContext> context)
        : derivationContext(std::move(context)) {}

    std::shared_ptr<moxx::Shape> getNext() override {
        if (done)
            return nullptr;
        done = true;
        // The root shape belongs to the context, which is passed along with it; the null stands
        // for the tree, as nothing has been derived here.
        return std::make_shared<ShapeImpl>(derivationContext->rootShape.get(), derivationContext, nullptr);
    }

private:
    std::shared_ptr<DerivationContext> derivationContext;
    bool done = false;
};

// The tree of the initial shape; the derivation's own failure propagates.
std::shared_ptr<ShapeTree> treeOf(moxx::GenerateContext& context, std::size_t index) {
    std::shared_ptr<ShapeTree> tree = coreContext(context, index).getShapeTree(index);
    // Checked once here because getAssetErrors dereferences the context without a test of its own.
    if (tree == nullptr || tree->derivationContext == nullptr)
        throw std::logic_error("shape iterators: the shape tree has no derivation context");
    return tree;
}

} // namespace

namespace moxx {

std::shared_ptr<BreadthFirstIterator> BreadthFirstIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<BreadthFirstIteratorImpl>(treeOf(context, index));
}

std::shared_ptr<DepthFirstIterator> DepthFirstIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<DepthFirstIteratorImpl>(treeOf(context, index));
}

std::shared_ptr<SelectedShapesIterator> SelectedShapesIterator::create(GenerateContext& context, std::size_t index,
                                                                       const std::vector<std::int32_t>& ids) {
    return std::make_shared<SelectedShapesIteratorImpl>(treeOf(context, index), ids);
}

std::shared_ptr<LumoPrintIterator> LumoPrintIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<LumoPrintIteratorImpl>(treeOf(context, index));
}

std::shared_ptr<LumoErrorIterator> LumoErrorIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<LumoErrorIteratorImpl>(treeOf(context, index));
}

std::shared_ptr<LumoReportIterator> LumoReportIterator::create(GenerateContext& context, std::size_t index) {
    return std::make_shared<LumoReportIteratorImpl>(treeOf(context, index));
}

std::shared_ptr<InitialShapeIterator> InitialShapeIterator::create(GenerateContext& context, std::size_t index) {
    GenerateContextImpl& impl = coreContext(context, index);
    const InitialShape* shape = impl.getInitialShape(index);
    // An index below the count can still have no initial shape set, and the context's constructor
    // takes a reference.
    if (shape == nullptr)
        throw std::invalid_argument("InitialShapeIterator: no initial shape at index " + std::to_string(index));
    // Reads and links the rule file and runs the attribute initialiser; derives nothing and
    // leaves the request's current and cached trees alone.
    auto derivationContext =
        std::make_shared<DerivationContext>(*shape, impl.getCallbacks(), impl.getCache(), impl.getOcclusionSets(index),
                                            impl.getOcclusionHandle(index), index);
    derivationContext->initializeFromLBC(false);
    return std::make_shared<InitialShapeIteratorImpl>(std::move(derivationContext));
}

} // namespace moxx
