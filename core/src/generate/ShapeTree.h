#pragma once

#include "generate/LeafOrder.h"
#include "moxx/LumoError.h"
#include "moxx/Reports.h"
#include "shape/Shape.h"
#include "util/RecycledBlocks.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class DerivationContext;
struct DerivationRun;
struct SRData;

// Visits shapes of a tree, one call per shape.
class ShapeVisitor {
public:
    virtual ~ShapeVisitor();
    virtual void visit(Shape* shape) = 0;
};

// Appends every visited shape to its output vector; the four kinds differ only in the walk
// that drives them.
class CollectShapesVisitor : public ShapeVisitor {
public:
    explicit CollectShapesVisitor(std::vector<Shape*>* output = nullptr) : output(output) {}
    void visit(Shape* shape) override { output->push_back(shape); }
    std::vector<Shape*>* output;
};
class CollectBFShapesVisitor final : public CollectShapesVisitor {
    using CollectShapesVisitor::CollectShapesVisitor;
};
class CollectDFShapesVisitor final : public CollectShapesVisitor {
    using CollectShapesVisitor::CollectShapesVisitor;
};
class CollectLeafShapesVisitor final : public CollectShapesVisitor {
    using CollectShapesVisitor::CollectShapesVisitor;
};
class CollectSelectedShapesVisitor final : public CollectShapesVisitor {
    using CollectShapesVisitor::CollectShapesVisitor;
};

// The result of deriving one initial shape: every shape made, the leaves, the shapes made only
// for occlusion queries and per-shape tables of what each rule run produced. Filled by the one
// thread that drives the derivation, read-only once finalised. Owns every shape in shapesById.
class ShapeTree {
public:
    using LumoErrors = std::vector<std::shared_ptr<moxx::LumoError>>;
    using OccluderLabelSet = std::vector<std::shared_ptr<const std::wstring>>;
    using OccluderLabelSetPtr = std::shared_ptr<const OccluderLabelSet>;
    using SRDataPtr = std::shared_ptr<const SRData>;

    // A table of per-shape entries: the ids that have one, in order, and the entries by shape.
    template <typename Entry> struct Table {
        std::set<std::int32_t> ids;
        std::map<const Shape*, Entry> entries;

        const Entry* find(const Shape* shape) const {
            auto found = entries.find(shape);
            return found == entries.end() ? nullptr : &found->second;
        }
        // The id set from the shapes' current ids.
        void renumberIds() {
            ids.clear();
            for (const auto& entry : entries)
                ids.insert(ids.end(), entry.first->id);
        }
    };

    // The root is a plain copy (no new seed) of initialShape, registered and queued. The tree
    // keeps the context alive.
    ShapeTree(std::shared_ptr<DerivationContext> context, const Shape& initialShape);
    ~ShapeTree();
    ShapeTree(const ShapeTree&) = delete;
    // From the thread's recycled blocks: a tree per initial shape.
    static void* operator new(std::size_t size) { return util::recycledblocks::take(size); }
    static void operator delete(void* block, std::size_t size) noexcept { util::recycledblocks::give(block, size); }
    ShapeTree& operator=(const ShapeTree&) = delete;

    // Gives the shape the next id and registers it; util::RuntimeErrorST when ids run out.
    void setIdAndAddToMap(Shape* shape);
    // Registers child (the tree owns it from here), links it under parent and counts it.
    void addShape(Shape* parent, Shape* child);
    void pushQueued(Shape* shape) { queued.push_back(shape); }
    // The front of the queue, or null.
    Shape* popQueued();
    // Unlinks the shape from its parent, clears its id entry and deletes it; the width count
    // keeps counting it.
    void removeShape(Shape* shape);
    std::size_t getDepthCount() const { return widthPerDepth.size(); }

    // Table setters: the shape's entry becomes the given value.
    void addErrors(std::int32_t id, const LumoErrors& list);
    void setPrint(std::int32_t id, const std::wstring& text);
    void setBoolReports(std::int32_t id, const moxx::Reports::BoolReports& list);
    void setFloatReports(std::int32_t id, const moxx::Reports::FloatReports& list);
    void setStringReports(std::int32_t id, const moxx::Reports::StringReports& list);
    void setLocalEdits(std::int32_t id, const SRDataPtr& data);
    // Appends to the shape's error entry (made when missing).
    void appendError(std::int32_t id, const std::shared_ptr<moxx::LumoError>& error);
    void removeShapeData(std::int32_t id);

    // Occluder shapes: made by the rule of parent, not among its children.
    void addOccluderShape(Shape* parent, Shape* occluder, const OccluderLabelSetPtr& labels);

    // Maintenance of the occlusion pass.
    void keepTopmostIntraOcclusionShapes();
    void removeOccluderShapes(std::int32_t id);
    // Deletes the shapes with all their data; the caller has unlinked them from their parents.
    // Leaves keep their order.
    void removeShapes(const std::vector<Shape*>& shapes);
    // For the second pass: every shape below the given ones, breadth-first per shape in order,
    // unlinked and deleted; the given shapes keep no children.
    void removeSubtrees(const std::vector<Shape*>& shapes);
    // The shape's data and occluder shapes go, and it waits again for its rule.
    void requeueForRederive(Shape* shape);

    // Derives every queued shape and all that follows from them on the run's commands (defined
    // with the derivation). False when a derivation limit aborted it. A failure waits for the
    // commands still out before it passes on.
    bool generate(DerivationRun& run);

    // Renumbers every shape breadth-first from the root (1), then the occluder shapes, and puts
    // the leaves in order; shapes made in subtree rounds get their first ids here. With
    // runChunks, a large tree is numbered and its leaves ordered on several threads
    // (numberBreadthFirst, orderLeavesByMakingRun). The new id table is made in room's storage
    // (its entries are dropped): a large table's fresh pages cost the numbering more than its walk.
    void finalizeIds(const ChunkRunner& runChunks = {}, std::vector<Shape*> room = {});

    // The names of the rule attributes the derivation read, closed under the dependencies of
    // their initialisers; only names the rule file declares. util::RuntimeErrorST "id not found"
    // for an attribute id without a name. Order not significant.
    void getReadAttributeNames(std::vector<std::wstring>& out) const;

    // Walks.
    void visitBreadthFirst(ShapeVisitor& visitor) const;
    void visitDepthFirst(ShapeVisitor& visitor) const;
    // util::RuntimeErrorST "ShapeTree::visitSelectedShapes : illegal id %d" for an id that names
    // no shape; 0 is skipped.
    void visitSelectedShapes(CollectShapesVisitor& visitor, const std::vector<std::int32_t>& ids,
                             std::vector<Shape*>& output) const;
    void visitLeaves(ShapeVisitor& visitor) const;

    Shape* getShape(std::int32_t id) const;

    std::int32_t nextId = 1;
    Shape* root = nullptr;
    std::deque<Shape*, util::recycledblocks::Allocator<Shape*>> queued;
    std::vector<Shape*> leaves;
    std::vector<Shape*> occluderShapes;
    std::unordered_map<std::int32_t, OccluderLabelSetPtr> occluderLabels;
    std::vector<Shape*> shapesById;
    std::set<std::int32_t> intraOcclusionShapeIds;
    std::vector<std::int32_t> widthPerDepth;
    std::int32_t maxWidth = 0;
    Table<LumoErrors> errors;
    Table<std::wstring> prints;
    Table<moxx::Reports::BoolReports> boolReports;
    Table<moxx::Reports::FloatReports> floatReports;
    Table<moxx::Reports::StringReports> stringReports;
    Table<SRDataPtr> localEdits;
    std::unordered_set<std::int32_t> readAttributes;
    std::shared_ptr<DerivationContext> derivationContext;
    // Shapes made in subtree rounds (SubtreeRound.cpp) have id 0 and no shapesById entry until
    // finalizeIds; their table entries are keyed by shape alone until then.
    bool unnumberedShapes = false;
    // Occluder shapes were taken in as subtree rounds finished rather than in the order of their
    // makers' runs without workers: finalizeIds puts them in their makers' order.
    bool occludersByMaker = false;

private:
    template <typename Entry> void setEntry(Table<Entry>& table, std::int32_t id, const Entry& value);
    // Numbers the occluder shapes after the tree shapes in renumbered and takes it as the new
    // id table; the leaves become orderedLeaves where given, else are put in order.
    void finishNumbering(std::vector<Shape*>& renumbered, const ChunkRunner& runChunks,
                         std::vector<Shape*>* orderedLeaves = nullptr);
    // Removes the occluder shapes whose maker passes the test.
    template <typename Test> void eraseOccluderShapes(Test made);
};

// The path of a shape in its tree: per level from the root down, the shape's index among its
// parent's children (the list's size when it is not found), starting with 0 for the root.
// Empty for no shape. Read only on the thread that changes the tree.
void computeShapePath(const Shape* shape, std::vector<std::int32_t>& path);
