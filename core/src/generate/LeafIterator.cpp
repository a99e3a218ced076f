#include "core/moxx/shapeview/ShapeImpl.h"
#include "generate/GenerateContextImpl.h"
#include "generate/LeafIterators.h"
#include "generate/ShapeTree.h"
#include "moxx/ShapeIterator.h"
#include "util/RecycledBlocks.h"

#include <array>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Views of consecutive leaves made in one block: a block per leaf was an allocation and a free
// per leaf of every encoder's walk. Each view shares the block's count, so a block lives while
// one of its views does. The last few leaves of a tree take a small block: most trees have a few
// leaves, and a full block for each was a large allocation to set up and free.
constexpr std::size_t VIEWS_PER_BLOCK = 64;
constexpr std::size_t VIEWS_PER_SMALL_BLOCK = 8;

// The views live in raw storage, made in order and destroyed by the block: an array of empty
// optionals was zero-filled whole (every view's bytes) on each block's construction. The block
// keeps the tree (and so its context) alive for all of its views, which refer to both without
// owning them: two counted references per view were four atomic operations per leaf of every
// encoder's walk on the request's thread.
class ViewStore {
public:
    ViewStore(unsigned char* storage, std::size_t capacity) : storage(storage), capacity(capacity) {}
    ViewStore(const ViewStore&) = delete;
    ViewStore& operator=(const ViewStore&) = delete;
    ~ViewStore() {
        for (std::size_t i = made; i > 0; --i)
            at(i - 1)->~ShapeImpl();
    }
    std::size_t size() const { return capacity; }
    std::size_t count() const { return made; }
    // The next view of a shape of the tree the block keeps.
    ShapeImpl& make(const ::Shape* shape) {
        ShapeImpl* view = new (storage + made * sizeof(ShapeImpl)) ShapeImpl(shape, context, tree);
        ++made;
        return *view;
    }
    void keep(const std::shared_ptr<ShapeTree>& kept) {
        owner = kept;
        tree = std::shared_ptr<ShapeTree>(std::shared_ptr<void>(), kept.get());
        context = std::shared_ptr<DerivationContext>(std::shared_ptr<void>(), kept->derivationContext.get());
    }

private:
    ShapeImpl* at(std::size_t i) { return std::launder(reinterpret_cast<ShapeImpl*>(storage + i * sizeof(ShapeImpl))); }

    unsigned char* storage;
    std::size_t capacity;
    std::size_t made = 0;
    // Destroyed after the views. tree and context own nothing.
    std::shared_ptr<ShapeTree> owner;
    std::shared_ptr<ShapeTree> tree;
    std::shared_ptr<DerivationContext> context;
};

template <std::size_t Views> struct ViewBlock {
    ViewBlock() : store(storage, Views) {}
    alignas(ShapeImpl) unsigned char storage[Views * sizeof(ShapeImpl)];
    ViewStore store;
};

template <std::size_t Views> std::shared_ptr<ViewStore> makeViewBlock(const std::shared_ptr<ShapeTree>& tree) {
    // From the thread's recycled blocks: a block of views is a large request of the heap, which
    // first merges every small block freed since the last one.
    auto block = std::allocate_shared<ViewBlock<Views>>(util::recycledblocks::Allocator<ViewBlock<Views>>());
    block->store.keep(tree);
    return std::shared_ptr<ViewStore>(block, &block->store);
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
        if (block == nullptr || block->count() == block->size())
            block = shapes.size() - nextIndex <= VIEWS_PER_SMALL_BLOCK ? makeViewBlock<VIEWS_PER_SMALL_BLOCK>(tree)
                                                                       : makeViewBlock<VIEWS_PER_BLOCK>(tree);
        ShapeImpl& view = block->make(shapes[nextIndex]);
        ++nextIndex;
        return std::shared_ptr<moxx::Shape>(block, &view);
    }

private:
    std::shared_ptr<ShapeTree> tree;
    const std::vector<Shape*>& shapes;
    std::size_t nextIndex = 0;
    std::shared_ptr<ViewStore> block;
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
