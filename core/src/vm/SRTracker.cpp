/*
 * Keeps a tree of the control flow of one rule run and uses positions in that tree to find local
 * edits and to describe where attributes were accessed and successors made. New nodes are appended
 * under the current one, and a node's path is the list of child indices from the root. That path,
 * joined to the shape's own path in the shape tree, is matched against the edit tree, and matching
 * edit sets go back to the processor. A run begins with startRun and is cleared by reset; between
 * them makeSRData can turn the tree into plain result data.
 */
#include "vm/SRTracker.h"

#include "shape/Shape.h"
#include "util/NativeStack.h"
#include "vm/DerivationContext.h"
#include "vm/LocalEdits.h"
#include "vm/Processor.h"

#include <algorithm>
#include <stdexcept>

namespace {

const char* const ILLEGAL_REPEAT = "SRTracker: illegal node structure for repeat unrolling!";

// Copies kind, closed flag, accesses and children, but not the successor numbers, which belong to
// the original node alone.
std::unique_ptr<SRTrackerNode> copySubtree(const SRTrackerNode& node, SRTrackerNode* parent) {
    auto copy = std::make_unique<SRTrackerNode>();
    copy->kind = node.kind;
    copy->closed = node.closed;
    copy->parent = parent;
    copy->accesses = node.accesses;
    for (const auto& child : node.children)
        copy->children.push_back(copySubtree(*child, copy.get()));
    return copy;
}

// Compares the texts, not the pointers, since equal names can sit in different string objects.
std::vector<std::shared_ptr<const std::wstring>>
sortedDistinct(std::vector<std::shared_ptr<const std::wstring>> names) {
    const auto byText = [](const auto& a, const auto& b) { return *a < *b; };
    std::sort(names.begin(), names.end(), byText);
    names.erase(std::unique(names.begin(), names.end(), [](const auto& a, const auto& b) { return *a == *b; }),
                names.end());
    return names;
}

} // namespace

// Collects child indices upwards and reverses them at the end. The root counts as 0, so the third
// child of the root has the path {0, 2}.
std::vector<std::int32_t> shapeTreePath(const Shape& shape) {
    std::vector<std::int32_t> path;
    for (const Shape* s = &shape; s != nullptr; s = s->parent) {
        if (s->parent == nullptr) {
            path.push_back(0);
            break;
        }
        const auto& siblings = s->parent->children;
        const auto at = std::find(siblings.begin(), siblings.end(), s);
        if (at == siblings.end())
            throw std::runtime_error("illegal child!");
        path.push_back(static_cast<std::int32_t>(at - siblings.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Walks the edit tree along shapePath followed by nodePath, one element per level, and collects
// the edit nodes that fit the whole of it. With shapePath {0, 2} and nodePath {0}, depths 0 and 1
// are matched against shape indices; the node reached there must have a subLevel, whose children
// are then matched against the 0 of nodePath. The edit root itself consumes no element.
void matchLocalEdits(const LocalEditNode& editRoot, const std::vector<std::int32_t>& shapePath,
                     const std::vector<std::int32_t>& nodePath, const LocalEditNode& node, std::size_t depth,
                     std::vector<const LocalEditNode*>& out, std::int32_t* wildcards) {
    const std::size_t total = shapePath.size() + nodePath.size();
    if (&node != &editRoot) {
        if (depth >= total)
            return;
        const std::int32_t e = depth < shapePath.size() ? shapePath[depth] : nodePath[depth - shapePath.size()];
        switch (node.kind) {
        case LocalEditNode::ANY:
            if (wildcards)
                ++*wildcards;
            break;
        case LocalEditNode::RANGE:
            // Both ends are inclusive: first 2 and second 4 accept 2, 3 and 4. Compared as
            // unsigned, a second of -1 becomes the largest value and leaves the range open
            // upwards.
            if (static_cast<std::uint32_t>(e) < static_cast<std::uint32_t>(node.first) ||
                static_cast<std::uint32_t>(e) > static_cast<std::uint32_t>(node.second))
                return;
            break;
        case LocalEditNode::INDEX:
            if (e != node.first)
                return;
            break;
        default: break;
        }
        ++depth;
    }
    // The whole path is used up. With a node path the edit node itself is the match; without one
    // the sub-level's top nodes are, or a null entry when there are none, so users of the list
    // must test for null.
    if (depth == total) {
        if (!nodePath.empty()) {
            out.push_back(&node);
        } else if (node.subLevel && !node.subLevel->children.empty()) {
            for (const auto& child : node.subLevel->children)
                out.push_back(child.get());
        } else {
            out.push_back(nullptr);
        }
        return;
    }
    if (depth > total)
        return;
    const std::vector<std::unique_ptr<LocalEditNode>>* children = &node.children;
    // The shape part ends here and the search continues in the sub-level. The node's ordinary
    // children are not visited, as they stand for deeper shapes.
    if (depth == shapePath.size()) {
        if (nodePath.empty() || !node.subLevel)
            return;
        children = &node.subLevel->children;
    }
    // The walk goes as deep as the shape and the host's edit paths: on a small host thread the
    // native stack can end first.
    if (!children->empty() && util::nativeStackBelow(util::RULE_STACK_MARGIN))
        throw std::runtime_error("SPU: native stack exhausted while matching local edits at depth " +
                                 std::to_string(depth) + "! Aborting.");
    for (const auto& child : *children) {
        // Each child gets its own list and counter, so only the child's own kind decides where its
        // matches go. Index and range matches go to the front and wildcard matches to the back;
        // applyLocalEdits reads the list backwards and so hands over the wildcard edits first and
        // the more specific ones after them.
        std::vector<const LocalEditNode*> found;
        std::int32_t childWildcards = 0;
        matchLocalEdits(editRoot, shapePath, nodePath, *child, depth, found, &childWildcards);
        if (childWildcards == 0)
            out.insert(out.begin(), found.begin(), found.end());
        else
            out.insert(out.end(), found.begin(), found.end());
    }
}

SRTracker::SRTracker(bool recordAccesses, Processor* processor)
    : recordAccesses(recordAccesses ? 1 : 0), processor(processor), root(std::make_unique<SRTrackerNode>()),
      current(root.get()) {}

SRTracker::~SRTracker() = default;

// Gives null for an empty edit tree too, which lets callers skip building paths and matching.
const LocalEditNode* SRTracker::localEditRoot() const {
    if (processor == nullptr || !processor->derivationContext)
        return nullptr;
    const LocalEditNode& edits = processor->derivationContext->localEdits;
    return edits.empty() ? nullptr : &edits;
}

void SRTracker::pushNode(std::int32_t kind) {
    // Closing the parent means that an access made after returning to it no longer lands in it but
    // opens a LATE_ACCESS node, which keeps accesses before and after the child apart.
    current->closed = 1;
    auto node = std::make_unique<SRTrackerNode>();
    node->kind = kind;
    node->parent = current;
    current->children.push_back(std::move(node));
    current = current->children.back().get();
    // The node must already be linked into the tree and be current here, because its path is read
    // from its place among its siblings.
    if (processor != nullptr && suppressEdits == 0)
        applyLocalEdits(current);
}

void SRTracker::addEntry(std::shared_ptr<const std::wstring> name, bool written) {
    // The node is opened even when accesses are not recorded: it takes a child index, and the
    // paths that local edits are matched against depend on those indices.
    if (current->closed != 0)
        pushNode(SRTrackerNode::LATE_ACCESS);
    if (recordAccesses != 0)
        current->accesses.emplace_back(std::move(name), written);
}

void SRTracker::addSuccessor(std::size_t position, std::int32_t ruleIndex) {
    // Positions may arrive in any order, as the list grows to fit. A second record for the same
    // position replaces the first.
    if (successorRecords.size() < position + 1)
        successorRecords.resize(position + 1);
    successorRecords[position] = SuccessorRecord{position, ruleIndex, current};
}

// The stop node's own index is left out, so the result is relative to it and empty when node is
// stop. Without a stop the path starts with 0 for the root.
std::vector<std::int32_t> SRTracker::nodePath(const SRTrackerNode* node, const SRTrackerNode* stop) const {
    std::vector<std::int32_t> path;
    for (const SRTrackerNode* n = node; n != nullptr && n != stop; n = n->parent) {
        if (n->parent == nullptr) {
            path.push_back(0);
            break;
        }
        const auto& siblings = n->parent->children;
        const auto at = std::find_if(siblings.begin(), siblings.end(), [n](const auto& c) { return c.get() == n; });
        if (at == siblings.end())
            throw std::runtime_error("illegal child!");
        path.push_back(static_cast<std::int32_t>(at - siblings.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Starts another pass of a repeat. It climbs from p to the ancestor directly below the REPEAT
// node, appends a copy of that whole subtree as a new sibling, and makes the copy's counterpart of
// p current. If p is child 1 of that ancestor, steps is {1} and child 1 of the copy becomes
// current. Throws when p is not inside a repeat.
void SRTracker::unrollRepeat(SRTrackerNode* p, bool apply) {
    current->closed = 1;
    SRTrackerNode* r = p;
    while (r != nullptr && (r->parent == nullptr || r->parent->kind != SRTrackerNode::REPEAT))
        r = r->parent;
    if (r == nullptr)
        throw std::runtime_error(ILLEGAL_REPEAT);
    const std::vector<std::int32_t> steps = nodePath(p, r);
    SRTrackerNode* repeat = r->parent;
    repeat->children.push_back(copySubtree(*r, repeat));
    SRTrackerNode* target = repeat->children.back().get();
    for (const std::int32_t step : steps) {
        if (step < 0 || static_cast<std::size_t>(step) >= target->children.size())
            throw std::runtime_error(ILLEGAL_REPEAT);
        target = target->children[static_cast<std::size_t>(step)].get();
    }
    current = target;
    if (apply && processor != nullptr && suppressEdits == 0)
        applyLocalEdits(current);
}

void SRTracker::clearChildren() {
    // Detached nodes are kept alive rather than freed, because successorRecords may still hold raw
    // pointers to them and compactSuccessors writes through those.
    for (auto& child : current->children)
        detachedNodes.push_back(std::move(child));
    current->children.clear();
}

void SRTracker::dropLastChild() {
    if (current->children.empty())
        return;
    detachedNodes.push_back(std::move(current->children.back()));
    current->children.pop_back();
}

const std::vector<std::int32_t>& SRTracker::getShapePath() {
    // The path is worked out once and reused until reset, so a reset is needed before the tracker
    // serves another shape.
    if (!shapePath.empty())
        return shapePath;
    // The driver hands each run its shape's path, so that workers never walk tree containers
    // that the driver edits; without one, the running shape's own links give it.
    if (processor != nullptr && !processor->runShapePath.empty()) {
        shapePath = processor->runShapePath;
    } else if (processor != nullptr && processor->predecessorShape != nullptr) {
        const std::vector<std::int32_t> path = shapeTreePath(*processor->predecessorShape);
        shapePath.reserve(std::max<std::size_t>(128, path.size()));
        shapePath.assign(path.begin(), path.end());
    }
    return shapePath;
}

std::vector<const LocalEditNode*> SRTracker::currentMatches() {
    std::vector<const LocalEditNode*> matches;
    const LocalEditNode* edits = localEditRoot();
    if (edits == nullptr)
        return matches;
    const std::vector<std::int32_t>& s = getShapePath();
    // The path stays in nodePathScratch after the call, and hasEditsBelow reads it from there.
    nodePathScratch = nodePath(current);
    matchLocalEdits(*edits, s, nodePathScratch, *edits, 0, matches, nullptr);
    return matches;
}

void SRTracker::applyLocalEdits(SRTrackerNode* node) {
    // Attribute initialisation (run mode 0) takes no local edits.
    if (processor == nullptr || processor->runMode == 0)
        return;
    const LocalEditNode* edits = localEditRoot();
    if (edits == nullptr)
        return;
    const std::vector<std::int32_t>& s = getShapePath();
    nodePathScratch = nodePath(node);
    std::vector<const LocalEditNode*> matches;
    matchLocalEdits(*edits, s, nodePathScratch, *edits, 0, matches, nullptr);
    bool any = false;
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        if (*m == nullptr || !(*m)->edits)
            continue;
        if (!any) {
            any = true;
            applyingEdits = true;
        }
        // The flag must not stay raised when a write throws, or the tracker would go on treating
        // later accesses as its own edits.
        try {
            handEditSet(*(*m)->edits);
        } catch (...) {
            applyingEdits = false;
            throw;
        }
    }
    if (any) {
        applyingEdits = false;
        // Counts nodes at which edits were applied, not edit sets: three matching sets at one node
        // add 1.
        ++editApplications;
    }
}

void SRTracker::handEditSet(const LocalEditSet& edits) {
    processor->applyLocalEdits(edits);
}

std::set<std::int32_t> SRTracker::getEditedChildIndices(std::int32_t count) {
    std::set<std::int32_t> result;
    bool all = false;
    for (const LocalEditNode* match : currentMatches()) {
        if (match == nullptr)
            continue;
        for (const auto& child : match->children) {
            if (child->kind == LocalEditNode::ANY)
                all = true;
            else
                result.insert(child->first);
        }
    }
    // A wildcard child stands for each index below count. Indices named by other children are
    // added whatever count is, so count 3 with a wildcard and an index 5 gives {0, 1, 2, 5}.
    if (all)
        for (std::int32_t i = 0; i < count; ++i)
            result.insert(i);
    return result;
}

bool SRTracker::hasEditsBelow() {
    const std::vector<const LocalEditNode*> matches = currentMatches();
    // The node path is empty only when there is no current node; the match then stands for the
    // shape as a whole, and its sub-level also counts as edits below.
    for (const LocalEditNode* match : matches)
        if (match != nullptr && (!match->children.empty() || (nodePathScratch.empty() && match->subLevel)))
            return true;
    return false;
}

// Drops the records with rule index 0 and numbers the rest without gaps: rule indices {3, 0, 5}
// leave two records, numbered 0 and 1. The numbers are also appended to the nodes, so a second
// call for the same run would enter them twice.
void SRTracker::compactSuccessors() {
    std::uint64_t next = 0;
    std::vector<SuccessorRecord> kept;
    for (const SuccessorRecord& record : successorRecords) {
        if (record.ruleIndex == 0)
            continue;
        SuccessorRecord renumbered = record;
        renumbered.number = next++;
        if (renumbered.node != nullptr)
            renumbered.node->successorNumbers.push_back(renumbered.number);
        kept.push_back(renumbered);
    }
    successorRecords = std::move(kept);
}

void SRTracker::reset() {
    root.reset();
    detachedNodes.clear();
    // From here until startRun there is no node to add to; pushNode and addEntry dereference
    // current and must not be called in between.
    current = nullptr;
    successorRecords.clear();
    shapePath.clear();
}

// Replaces only the tree. Successor records, detached nodes and the cached shape path are cleared
// by reset, which therefore has to come first when a new shape is run. Edits for the root, node
// path {0}, are applied at once, before any branch is tracked.
void SRTracker::startRun() {
    root = std::make_unique<SRTrackerNode>();
    current = root.get();
    if (processor != nullptr && suppressEdits == 0)
        applyLocalEdits(current);
}

// Emits a node before its children, using one path vector that is extended and shortened around
// each recursive call, so it is unchanged on return.
void buildSRData(const SRTrackerNode& node, SRData& out, std::vector<std::int32_t>& path) {
    std::vector<std::shared_ptr<const std::wstring>> written, read;
    // A name that was both read and written appears in both lists.
    for (const auto& [name, isWrite] : node.accesses)
        (isWrite ? written : read).push_back(name);
    out.nodes.push_back(SRDataNode{sortedDistinct(std::move(written)), sortedDistinct(std::move(read)), path});
    for (const std::uint64_t s : node.successorNumbers) {
        // Successor numbers follow the order of positions, not of the tree walk, so a slot may be
        // made here and filled by a later node.
        if (out.successorPaths.size() < s + 1)
            out.successorPaths.resize(s + 1);
        out.successorPaths[s] = path;
    }
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        path.push_back(static_cast<std::int32_t>(i));
        buildSRData(*node.children[i], out, path);
        path.pop_back();
    }
}

std::shared_ptr<SRData> makeSRData(SRTracker& tracker) {
    if (tracker.recordAccesses == 0 || !tracker.root)
        return nullptr;
    const SRTrackerNode& root = *tracker.root;
    if (root.children.empty() && root.accesses.empty() && root.successorNumbers.empty() &&
        tracker.successorRecords.empty())
        return nullptr;
    // A run that made no successor still gets one entry, tied to the current node. Its rule index
    // of -1 keeps compactSuccessors from dropping it, and it becomes number 0.
    if (tracker.successorRecords.empty())
        tracker.successorRecords.push_back(SRTracker::SuccessorRecord{0, -1, tracker.current});
    // Has to run before buildSRData, which reads the successor numbers that this step writes into
    // the nodes.
    tracker.compactSuccessors();
    auto data = std::make_shared<SRData>();
    std::vector<std::int32_t> path{0};
    buildSRData(root, *data, path);
    return data;
}
