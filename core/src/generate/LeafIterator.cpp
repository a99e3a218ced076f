#include "core/moxx/shapeview/ShapeImpl.h"
#include "generate/GenerateContextImpl.h"
#include "generate/LeafIterators.h"
#include "generate/ShapeTree.h"
#include "moxx/ShapeIterator.h"
#include "util/RecycledBlocks.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Views of consecutive leaves made in one block: a block per leaf was an allocation and a free
// per leaf of every encoder's walk. Each view shares the block's count, so a block lives while
// one of its views does. The last few leaves of a tree take a small block: most trees have a few
// leaves, and a full block for each was a large allocation to set up and free.
constexpr std::size_t VIEWS_PER_BLOCK = 64;
constexpr std::size_t VIEWS_PER_SMALL_BLOCK = 8;

template <std::size_t Views> struct ViewBlock {
    // Provided, so that make_shared does not zero the whole block before the views are made:
    // each view only needs its empty flag.
    ViewBlock() {}
    std::array<std::optional<ShapeImpl>, Views> views;
};

template <std::size_t Views> std::shared_ptr<std::optional<ShapeImpl>> makeViewBlock() {
    // From the thread's recycled blocks: a block of views is a large request of the heap, which
    // first merges every small block freed since the last one.
    auto block = std::allocate_shared<ViewBlock<Views>>(util::recycledblocks::Allocator<ViewBlock<Views>>());
    return std::shared_ptr<std::optional<ShapeImpl>>(block, block->views.data());
}

// The leaves of one tree in the order of its leaf list; the iterator keeps the tree alive, so
// views stay valid after the context moved on. A tree handed out is final, so its list is read
// in place.
class LeafIteratorImpl final : public moxx::LeafIterator {
public:
    explicit LeafIteratorImpl(std::shared_ptr<ShapeTree> shapeTree)
        : tree(std::move(shapeTree)), shapes(tree->leaves) {}

    std::shared_ptr<moxx::Shape> getNext() override {
        if (nextIndex >= shapes.size())
            return nullptr;
        if (block == nullptr || used == blockSize) {
            if (shapes.size() - nextIndex <= VIEWS_PER_SMALL_BLOCK) {
                block = makeViewBlock<VIEWS_PER_SMALL_BLOCK>();
                blockSize = VIEWS_PER_SMALL_BLOCK;
            } else {
                block = makeViewBlock<VIEWS_PER_BLOCK>();
                blockSize = VIEWS_PER_BLOCK;
            }
            used = 0;
        }
        std::optional<ShapeImpl>& view = block.get()[used];
        view.emplace(shapes[nextIndex], tree->derivationContext, tree);
        ++nextIndex;
        ++used;
        return std::shared_ptr<moxx::Shape>(block, &*view);
    }

private:
    std::shared_ptr<ShapeTree> tree;
    const std::vector<Shape*>& shapes;
    std::size_t nextIndex = 0;
    std::shared_ptr<std::optional<ShapeImpl>> block; // the block's first view
    std::size_t blockSize = 0;
    std::size_t used = 0;
};

} // namespace

std::shared_ptr<moxx::LeafIterator> createLeafIterator(std::shared_ptr<ShapeTree> tree) {
    if (tree->derivationContext == nullptr)
        throw std::logic_error("LeafIterator: the shape tree has no derivation context");
    // From the thread's recycled blocks: an iterator per tree and encoder.
    return std::allocate_shared<LeafIteratorImpl>(util::recycledblocks::Allocator<LeafIteratorImpl>(), std::move(tree));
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
