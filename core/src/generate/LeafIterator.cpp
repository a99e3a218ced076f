#include "core/moxx/shapeview/ShapeImpl.h"
#include "generate/GenerateContextImpl.h"
#include "generate/LeafIterators.h"
#include "generate/ShapeTree.h"
#include "moxx/ShapeIterator.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Views of consecutive leaves made in one block: a block per leaf was an allocation and a free
// per leaf of every encoder's walk. Each view shares the block's count, so a block lives while
// one of its views does.
constexpr std::size_t VIEWS_PER_BLOCK = 64;

struct ViewBlock {
    // Provided, so that make_shared does not zero the whole block before the views are made:
    // each view only needs its empty flag.
    ViewBlock() {}
    std::array<std::optional<ShapeImpl>, VIEWS_PER_BLOCK> views;
};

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
        if (block == nullptr || used == VIEWS_PER_BLOCK) {
            block = std::make_shared<ViewBlock>();
            used = 0;
        }
        std::optional<ShapeImpl>& view = block->views[used];
        view.emplace(shapes[nextIndex], tree->derivationContext, tree);
        ++nextIndex;
        ++used;
        return std::shared_ptr<moxx::Shape>(block, &*view);
    }

private:
    std::shared_ptr<ShapeTree> tree;
    std::vector<Shape*> shapes;
    std::size_t nextIndex = 0;
    std::shared_ptr<ViewBlock> block;
    std::size_t used = 0;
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
