/*
 * Keeps the shapes of one derivation from registration to deletion: it gives out ids, links and
 * counts shapes, stores what their rules produced, removes parts of the tree and finally renumbers
 * the whole. The per-shape tables are keyed by address with a set of ids beside them, so data must
 * be removed while the id still leads to the shape. Renumbering gives the shapes their new ids
 * first, translates everything that holds old ids through the old id table, and only then puts the
 * new table in place. The walks at the end use work lists in place of recursion.
 */
#include "generate/ShapeTree.h"

#include "generate/LeafOrder.h"
#include "generate/TreeNumbering.h"
#include "util/RuntimeErrorST.h"

#include <algorithm>
#include <limits>
#include <numeric>

ShapeVisitor::~ShapeVisitor() = default;

ShapeTree::ShapeTree(std::shared_ptr<DerivationContext> context, const Shape& initialShape)
    : derivationContext(std::move(context)) {
    // Held by the unique_ptr until it is registered, so a failure in addShape doesn't leak the
    // copy. On a fresh tree the root gets id 1 and depth 0.
    auto first = std::make_unique<Shape>(initialShape, false);
    addShape(nullptr, first.get());
    root = first.release();
    root->derivationState = Shape::DERIVATION_PENDING;
    pushQueued(root);
}

ShapeTree::~ShapeTree() {
    // Once numbered, the id table reaches the tree shapes and the occluder shapes alike; the
    // entries of removed shapes are null, which delete ignores.
    if (!unnumberedShapes) {
        for (Shape* shape : shapesById)
            delete shape;
        return;
    }
    // A derivation that failed before its numbering: every shape hangs below the root or is an
    // occluder shape.
    for (Shape* occluder : occluderShapes)
        delete occluder;
    std::vector<Shape*> work;
    if (root != nullptr)
        work.push_back(root);
    while (!work.empty()) {
        Shape* top = work.back();
        work.pop_back();
        // The child list lives in the shape, so it is copied out before the shape is deleted.
        work.insert(work.end(), top->children.begin(), top->children.end());
        delete top;
    }
}

void ShapeTree::setIdAndAddToMap(Shape* shape) {
    const std::int32_t id = nextId;
    // Thrown before anything changes. The highest id given out is one below the maximum, so the
    // increment further down can't overflow.
    if (id == std::numeric_limits<std::int32_t>::max())
        throw util::RuntimeErrorST("ShapeTree::setIdAndAddToMap() : ran out of ids!");
    const std::size_t index = static_cast<std::size_t>(id);
    // Goes to 128 entries at once for the first ids, which spares small trees the repeated growth.
    // For id 1 on an empty table 2 >= 0 holds, so 128 are reserved and the size becomes 2, with
    // slot 0 left null.
    if (index + 1 >= shapesById.capacity() && id < 127 && shapesById.capacity() < 128)
        shapesById.reserve(128);
    shapesById.resize(index + 1, nullptr);
    nextId = id + 1;
    shapesById[index] = shape;
    shape->id = id;
}

// The parent must have been counted already: a child is at most one level below the deepest one
// known, so the width list grows by one entry at a time. Under a parent of depth 2 the child gets
// depth 3, which with three levels known appends a width of 1.
void ShapeTree::addShape(Shape* parent, Shape* child) {
    setIdAndAddToMap(child);
    std::int32_t depth = 0;
    if (parent != nullptr) {
        child->parent = parent;
        parent->children.push_back(child);
        depth = parent->depth + 1;
    }
    child->depth = depth;
    const std::size_t level = static_cast<std::size_t>(depth);
    if (level == widthPerDepth.size())
        widthPerDepth.push_back(1);
    else
        ++widthPerDepth[level];
    // A high-water mark: removeShapes lowers the level's width but not this.
    maxWidth = std::max(maxWidth, widthPerDepth[level]);
}

Shape* ShapeTree::popQueued() {
    if (queued.empty())
        return nullptr;
    Shape* front = queued.front();
    queued.pop_front();
    return front;
}

// Works on this one shape: its children, table entries and places in the leaf list and the queue
// are not looked at.
void ShapeTree::removeShape(Shape* shape) {
    if (shape->parent != nullptr) {
        auto& siblings = shape->parent->children;
        auto found = std::find(siblings.begin(), siblings.end(), shape);
        if (found != siblings.end())
            siblings.erase(found);
    }
    shapesById[static_cast<std::size_t>(shape->id)] = nullptr;
    delete shape;
}

Shape* ShapeTree::getShape(std::int32_t id) const {
    // The sign is tested before the cast, which would turn a negative id into a huge index. Ids of
    // removed shapes pass the test and yield their null entry.
    if (id <= 0 || static_cast<std::size_t>(id) >= shapesById.size())
        return nullptr;
    return shapesById[static_cast<std::size_t>(id)];
}

// Entries are keyed by address so that they outlast the renumbering, after which just the id set
// is rebuilt. An unknown id throws before either part changes.
template <typename Entry> void ShapeTree::setEntry(Table<Entry>& table, std::int32_t id, const Entry& value) {
    const Shape* shape = getShape(id);
    if (shape == nullptr)
        throw util::RuntimeErrorST("ShapeTree : no shape with id " + std::to_string(id));
    table.entries[shape] = value;
    table.ids.insert(id);
}

void ShapeTree::addErrors(std::int32_t id, const LumoErrors& list) {
    setEntry(errors, id, list);
}

void ShapeTree::setPrint(std::int32_t id, const std::wstring& text) {
    setEntry(prints, id, text);
}

void ShapeTree::setBoolReports(std::int32_t id, const moxx::Reports::BoolReports& list) {
    setEntry(boolReports, id, list);
}

void ShapeTree::setFloatReports(std::int32_t id, const moxx::Reports::FloatReports& list) {
    setEntry(floatReports, id, list);
}

void ShapeTree::setStringReports(std::int32_t id, const moxx::Reports::StringReports& list) {
    setEntry(stringReports, id, list);
}

void ShapeTree::setLocalEdits(std::int32_t id, const SRDataPtr& data) {
    setEntry(localEdits, id, data);
}

// Copies the list, extends it and stores it back whole; an id without a shape ends in the
// exception of setEntry.
void ShapeTree::appendError(std::int32_t id, const std::shared_ptr<moxx::LumoError>& error) {
    LumoErrors list;
    if (const LumoErrors* existing = errors.find(getShape(id)))
        list = *existing;
    list.push_back(error);
    addErrors(id, list);
}

void ShapeTree::removeShapeData(std::int32_t id) {
    // The entries' key comes from the id table, so this has to run before the shape's slot there
    // is cleared.
    const Shape* shape = getShape(id);
    auto erase = [&](auto& table) {
        table.entries.erase(shape);
        table.ids.erase(id);
    };
    erase(errors);
    erase(prints);
    erase(boolReports);
    erase(floatReports);
    erase(stringReports);
    erase(localEdits);
}

void ShapeTree::addOccluderShape(Shape* parent, Shape* occluder, const OccluderLabelSetPtr& labels) {
    occluderShapes.push_back(occluder);
    occluder->parent = parent;
    // The labels below are keyed by id, so the id has to exist first. The shape is not added to
    // the widths, which count tree shapes only.
    setIdAndAddToMap(occluder);
    if (labels && !labels->empty())
        occluderLabels[occluder->id] = labels;
}

template <typename Test> void ShapeTree::eraseOccluderShapes(Test made) {
    std::vector<Shape*> kept;
    kept.reserve(occluderShapes.size());
    for (Shape* occluder : occluderShapes) {
        // The test gets the maker's address only, as removeShapes calls this after the makers have
        // been deleted.
        if (!made(occluder->parent)) {
            kept.push_back(occluder);
            continue;
        }
        occluderLabels.erase(occluder->id);
        shapesById[static_cast<std::size_t>(occluder->id)] = nullptr;
        delete occluder;
    }
    occluderShapes.swap(kept);
}

// An id goes when some ancestor's id is in the set too. With 3 above 7 above 9 and all three
// listed, only 3 stays: the search climbs to the root, so 9 still finds 3 after 7 has been erased.
void ShapeTree::keepTopmostIntraOcclusionShapes() {
    for (auto it = intraOcclusionShapeIds.begin(); it != intraOcclusionShapeIds.end();) {
        bool covered = false;
        if (const Shape* shape = getShape(*it))
            for (const Shape* up = shape->parent; up != nullptr && !covered; up = up->parent)
                covered = intraOcclusionShapeIds.count(up->id) != 0;
        it = covered ? intraOcclusionShapeIds.erase(it) : std::next(it);
    }
}

void ShapeTree::removeOccluderShapes(std::int32_t id) {
    const Shape* maker = getShape(id);
    eraseOccluderShapes([&](const Shape* parent) { return parent == maker; });
    intraOcclusionShapeIds.erase(id);
}

void ShapeTree::removeShapes(const std::vector<Shape*>& shapes) {
    // The addresses are gathered before the first deletion. Each shape may be listed only once, as
    // it is deleted per mention.
    std::unordered_set<const Shape*> removed(shapes.begin(), shapes.end());
    for (Shape* shape : shapes) {
        // Needs the id table's entry, and the width line needs the shape's depth, so both come
        // before the slot is cleared and the shape deleted.
        removeShapeData(shape->id);
        --widthPerDepth[static_cast<std::size_t>(shape->depth)];
        shapesById[static_cast<std::size_t>(shape->id)] = nullptr;
        delete shape;
    }
    // Addresses of deleted shapes are only compared from here on, never read through.
    eraseOccluderShapes([&](const Shape* parent) { return removed.count(parent) != 0; });
    leaves.erase(std::remove_if(leaves.begin(), leaves.end(), [&](const Shape* s) { return removed.count(s) != 0; }),
                 leaves.end());
}

void ShapeTree::removeSubtrees(const std::vector<Shape*>& shapes) {
    std::deque<Shape*> work;
    for (Shape* shape : shapes) {
        work.insert(work.end(), shape->children.begin(), shape->children.end());
        // Clearing each list as it is taken puts every descendant in the work list once, even when
        // a shape is given twice or lies below another given one.
        shape->children.clear();
    }
    std::vector<Shape*> removal;
    while (!work.empty()) {
        Shape* front = work.front();
        work.pop_front();
        work.insert(work.end(), front->children.begin(), front->children.end());
        // Parents come before their children here, which is fine as removeShapes uses the shapes'
        // ids and depths but follows no child links.
        removal.push_back(front);
    }
    removeShapes(removal);
}

// Joins the back of the queue. The shape's children are left alone; removeSubtrees is what takes
// those away.
void ShapeTree::requeueForRederive(Shape* shape) {
    removeShapeData(shape->id);
    removeOccluderShapes(shape->id);
    shape->derivationState = Shape::DERIVATION_PENDING;
    pushQueued(shape);
}

namespace {

// The storage of a leaf list ordered in the numbering, kept by the numbering thread for the next
// tree up to this many entries: a fresh list's pages faulted in on that thread, one per 512 leaves.
constexpr std::size_t KEPT_ORDERED_LEAVES = std::size_t(1) << 18;

// One list per thread, so no lock is needed; it is kept empty between trees and only its capacity
// is reused.
std::vector<Shape*>& keptOrderedLeaves() {
    thread_local std::vector<Shape*> kept;
    return kept;
}

} // namespace

void ShapeTree::finalizeIds(const ChunkRunner& runChunks, std::vector<Shape*> room) {
    std::vector<Shape*> renumbered = std::move(room);
    renumbered.clear();
    // Shapes made in subtree rounds have no table entry yet; the widths count them.
    const std::size_t made = std::accumulate(widthPerDepth.begin(), widthPerDepth.end(), std::size_t(0));
    // An upper limit on the new table's size. With root id 1, a table of 20 entries, 1000 shapes
    // made and 50 occluder shapes it is 1 + max(20, 1050) = 1051.
    const std::size_t bound =
        static_cast<std::size_t>(root->id) + std::max(shapesById.size(), made + occluderShapes.size());
    renumbered.reserve(bound);
    // Null slots for the ids below the root's, so that an index in the table equals the id: slot 0
    // for a root with id 1.
    renumbered.resize(static_cast<std::size_t>(root->id), nullptr);
    LeavesByMaker byMaker;
    if (runChunks) {
        byMaker.makerId = [this](const Shape& leaf) { return makerOfLeaf(*this, leaf).id; };
        byMaker.ordered.swap(keptOrderedLeaves());
    }
    numberBreadthFirst(root, renumbered, runChunks, bound, runChunks ? &byMaker : nullptr);
    // Every leaf of the list found there in order, none twice: the list is that order.
    const bool ordered = !byMaker.ordered.empty() && byMaker.ordered.size() == leaves.size();
    finishNumbering(renumbered, runChunks, ordered ? &byMaker.ordered : nullptr);
    // The storage the leaves left (or the list's own) is the next tree's.
    if (byMaker.ordered.capacity() <= KEPT_ORDERED_LEAVES) {
        // Cleared before the swap so that no shape pointers outlive their tree in the thread's
        // list. A capacity above 262144 entries is freed with byMaker.
        byMaker.ordered.clear();
        keptOrderedLeaves().swap(byMaker.ordered);
    }
}

void ShapeTree::finishNumbering(std::vector<Shape*>& renumbered, const ChunkRunner& runChunks,
                                std::vector<Shape*>* orderedLeaves) {
    const std::size_t firstOccluder = renumbered.size();
    if (occludersByMaker) {
        // Has to run after the tree shapes got their new ids, which it compares, and before the
        // occluder shapes get theirs. Being stable, it keeps the order among the shapes of one
        // maker.
        std::stable_sort(occluderShapes.begin(), occluderShapes.end(),
                         [](const Shape* a, const Shape* b) { return a->parent->id < b->parent->id; });
        occludersByMaker = false;
    }
    renumbered.insert(renumbered.end(), occluderShapes.begin(), occluderShapes.end());
    // Occluder ids continue after the tree's: with tree shapes 1 to 9 the table has 10 entries, so
    // the first occluder shape becomes 10.
    for (std::size_t i = firstOccluder; i < renumbered.size(); ++i)
        renumbered[i]->id = static_cast<std::int32_t>(i);

    // Every shape already carries its new id; the old table maps old ids to the shapes.
    errors.renumberIds();
    prints.renumberIds();
    boolReports.renumberIds();
    floatReports.renumberIds();
    stringReports.renumberIds();
    localEdits.renumberIds();
    // Built as a new set because old and new ids overlap: if 4 becomes 6 while 6 becomes 9,
    // changing the set in place could translate the first one twice. Ids whose shape is gone drop
    // out.
    std::set<std::int32_t> intra;
    for (std::int32_t old : intraOcclusionShapeIds)
        if (const Shape* shape = getShape(old))
            intra.insert(shape->id);
    intraOcclusionShapeIds.swap(intra);
    std::unordered_map<std::int32_t, OccluderLabelSetPtr> labels;
    for (auto& [old, set] : occluderLabels)
        if (const Shape* shape = getShape(old))
            labels[shape->id] = set;
    occluderLabels.swap(labels);

    // Up to here getShape answered for old ids; swapping any earlier would make the translations
    // above look up the wrong shapes.
    shapesById.swap(renumbered);
    // From here on the destructor can rely on the id table alone.
    unnumberedShapes = false;
    nextId = static_cast<std::int32_t>(shapesById.size());
    // The swap leaves the old leaf list's storage with finalizeIds, which may keep it for the next
    // tree.
    if (orderedLeaves != nullptr)
        leaves.swap(*orderedLeaves);
    else
        orderLeavesByMakingRun(*this, runChunks);
}

// Needs a root. The children are read after the visit, so a visitor must not delete the shape it
// is given.
void ShapeTree::visitBreadthFirst(ShapeVisitor& visitor) const {
    std::deque<Shape*> work{root};
    while (!work.empty()) {
        Shape* front = work.front();
        work.pop_front();
        visitor.visit(front);
        work.insert(work.end(), front->children.begin(), front->children.end());
    }
}

void ShapeTree::visitDepthFirst(ShapeVisitor& visitor) const {
    // Pre-order without recursion: derivations may be a thousand levels deep.
    std::vector<Shape*> work{root};
    while (!work.empty()) {
        Shape* top = work.back();
        work.pop_back();
        visitor.visit(top);
        // Pushed in reverse because the work list is taken from its back: children A, B, C go in
        // as C, B, A, and A with all below it is visited before B.
        work.insert(work.end(), top->children.rbegin(), top->children.rend());
    }
}

void ShapeTree::visitSelectedShapes(CollectShapesVisitor& visitor, const std::vector<std::int32_t>& ids,
                                    std::vector<Shape*>& output) const {
    // Its destructor also runs when an illegal id throws, so the visitor never keeps a pointer to
    // the caller's vector. Shapes collected before the throw stay in that vector, which is not
    // cleared at the start either.
    struct ResetOutput {
        CollectShapesVisitor& visitor;
        ~ResetOutput() { visitor.output = nullptr; }
    } reset{visitor};
    visitor.output = &output;
    for (std::int32_t id : ids) {
        if (id == 0)
            continue;
        Shape* shape = getShape(id);
        if (shape == nullptr)
            throw util::RuntimeErrorST("ShapeTree::visitSelectedShapes : illegal id " + std::to_string(id));
        visitor.visit(shape);
    }
}

void ShapeTree::visitLeaves(ShapeVisitor& visitor) const {
    for (Shape* leaf : leaves)
        visitor.visit(leaf);
}

void computeShapePath(const Shape* shape, std::vector<std::int32_t>& path) {
    path.clear();
    if (shape == nullptr)
        return;
    // Climbs from the shape to the root and so collects the indices backwards. For the third child
    // of the root's first child it gathers 2, 0, then the root's 0, and the reversal gives 0, 0,
    // 2. The root itself yields a single 0.
    for (const Shape* s = shape; s->parent != nullptr; s = s->parent) {
        const auto& siblings = s->parent->children;
        path.push_back(static_cast<std::int32_t>(std::find(siblings.begin(), siblings.end(), s) - siblings.begin()));
    }
    path.push_back(0);
    std::reverse(path.begin(), path.end());
}
