#include "core/moxx/shapeview/ShapeImpl.h"
#include "generate/GenerateContextImpl.h"
#include "generate/LeafIterators.h"
#include "generate/ShapeTree.h"
#include "moxx/ShapeIterator.h"

#include <stdexcept>
#include <string>

namespace {

// The leaves of one tree in the order of its leaf list, taken when the iterator is made; the
// iterator keeps the tree alive, so views stay valid after the context moved on.
class LeafIteratorImpl final : public moxx::LeafIterator {
public:
    explicit LeafIteratorImpl(std::shared_ptr<ShapeTree> shapeTree) : tree(std::move(shapeTree)) {
        CollectLeafShapesVisitor collect(&shapes);
        tree->visitLeaves(collect);
    }

    std::shared_ptr<moxx::Shape> getNext() override {
        if (nextIndex >= shapes.size())
            return nullptr;
        return std::make_shared<ShapeImpl>(shapes[nextIndex++], tree->derivationContext, tree);
    }

private:
    std::shared_ptr<ShapeTree> tree;
    std::vector<Shape*> shapes;
    std::size_t nextIndex = 0;
};

} // namespace

std::shared_ptr<moxx::LeafIterator> createLeafIterator(std::shared_ptr<ShapeTree> tree) {
    if (tree->derivationContext == nullptr)
        throw std::logic_error("LeafIterator: the shape tree has no derivation context");
    return std::make_shared<LeafIteratorImpl>(std::move(tree));
}

namespace moxx {

std::shared_ptr<LeafIterator> LeafIterator::create(GenerateContext& context, std::size_t index) {
    auto* impl = dynamic_cast<GenerateContextImpl*>(&context);
    if (impl == nullptr)
        throw std::invalid_argument("LeafIterator: the generate context was not made by this library");
    if (index >= impl->getInitialShapeCount())
        throw std::out_of_range("LeafIterator: initial shape index " + std::to_string(index) +
                                " is not below the count " + std::to_string(impl->getInitialShapeCount()));
    return createLeafIterator(impl->getShapeTree(index));
}

} // namespace moxx
