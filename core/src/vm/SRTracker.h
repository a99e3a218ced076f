#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Processor;
class Shape;
struct LocalEditNode;
struct LocalEditSet;

// One node of a run's structure: a split part, repeat, branch, shape-stack push or attribute
// write, with the attribute accesses and successors recorded there.
struct SRTrackerNode {
    static constexpr std::int32_t GENERAL = 0;
    static constexpr std::int32_t LATE_ACCESS = 1; // accesses after the current node was closed
    static constexpr std::int32_t PUSH = 2;
    static constexpr std::int32_t BRANCH = 3;
    static constexpr std::int32_t REPEAT = 4;
    static constexpr std::int32_t WRITE = 5;

    std::int32_t kind = GENERAL;
    std::int32_t closed = 0;
    SRTrackerNode* parent = nullptr;
    std::vector<std::unique_ptr<SRTrackerNode>> children;
    std::vector<std::pair<std::shared_ptr<const std::wstring>, bool>> accesses; // (name, written)
    std::vector<std::uint64_t> successorNumbers;
};

// The attribute access locations of one derived shape: per tracker node in depth-first order the
// written and read names (sorted, distinct) and the node path, and per successor number the path
// of the node where that successor was created.
struct SRDataNode {
    std::vector<std::shared_ptr<const std::wstring>> written;
    std::vector<std::shared_ptr<const std::wstring>> read;
    std::vector<std::int32_t> path;
};

struct SRData {
    std::vector<SRDataNode> nodes;
    std::vector<std::vector<std::int32_t>> successorPaths;
};

// Records the structure of one processor's current run as a node tree. With a processor it
// applies the local edits that match the running shape's path plus a node's path whenever a node
// is entered; with the record flag it also records attribute accesses and successors. Belongs to
// one processor and its thread.
class SRTracker {
public:
    struct SuccessorRecord {
        std::uint64_t number = 0;
        std::int32_t ruleIndex = 0;
        SRTrackerNode* node = nullptr;
    };

    SRTracker(bool recordAccesses, Processor* processor);
    SRTracker(const SRTracker&) = delete;
    SRTracker& operator=(const SRTracker&) = delete;
    virtual ~SRTracker();

    void pushNode(std::int32_t kind);
    void addEntry(std::shared_ptr<const std::wstring> name, bool written);
    void addSuccessor(std::size_t position, std::int32_t ruleIndex);
    // Gives the next repetition of the repeat split that p lies in its own copy of the node
    // structure and makes the copy of p current.
    void unrollRepeat(SRTrackerNode* p, bool apply);
    void clearChildren();
    void dropLastChild();
    std::set<std::int32_t> getEditedChildIndices(std::int32_t count);
    bool hasEditsBelow();
    void applyLocalEdits(SRTrackerNode* node);
    void compactSuccessors();
    // Frees the tree and the detached nodes.
    void reset();
    // A fresh root for a new run; with a processor and edits not suppressed, the root's edits.
    void startRun();

    // The running shape's path in the shape tree (see the source for where it comes from).
    const std::vector<std::int32_t>& getShapePath();
    // From the node up to the stop node (exclusive) or the root (recorded as 0): positions among
    // the parents' children, top down. std::runtime_error "illegal child!" for a broken link.
    std::vector<std::int32_t> nodePath(const SRTrackerNode* node, const SRTrackerNode* stop = nullptr) const;

    std::int32_t recordAccesses;
    std::int32_t suppressEdits = 0;
    bool applyingEdits = false;
    std::int32_t editApplications = 0;
    Processor* processor;
    std::unique_ptr<SRTrackerNode> root;
    SRTrackerNode* current = nullptr;
    std::vector<std::int32_t> shapePath;
    std::vector<std::int32_t> nodePathScratch;
    std::vector<SuccessorRecord> successorRecords;
    std::vector<std::unique_ptr<SRTrackerNode>> detachedNodes;

protected:
    // Hands one matching edit set to the processor.
    virtual void handEditSet(const LocalEditSet& edits);

private:
    const LocalEditNode* localEditRoot() const;
    std::vector<const LocalEditNode*> currentMatches();
};

// The position path of a shape in its shape tree: 0 for the root, then its position among its
// parent's children at each level.
std::vector<std::int32_t> shapeTreePath(const Shape& shape);

// The local-edit nodes that the shape path S followed by the node path N reaches from node at
// depth d; at each level, results reached through "*" come after the others, and among the
// others a later sibling's before an earlier one's. An entry may be null (a path that ends where
// the edits have no sub-level).
void matchLocalEdits(const LocalEditNode& editRoot, const std::vector<std::int32_t>& shapePath,
                     const std::vector<std::int32_t>& nodePath, const LocalEditNode& node, std::size_t depth,
                     std::vector<const LocalEditNode*>& out, std::int32_t* wildcards);

// Appends the summary of the subtree at node (whose path is `path`) to out.
void buildSRData(const SRTrackerNode& node, SRData& out, std::vector<std::int32_t>& path);

// The driver's summary after a run: adds the fallback successor record when there is none,
// compacts the successors and builds the record from the root; null when nothing was recorded.
std::shared_ptr<SRData> makeSRData(SRTracker& tracker);
