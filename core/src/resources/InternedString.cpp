#include "resources/InternedString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace resources {

namespace {

// The pools likewise: made before any code runs, never destroyed.
union PoolStorage {
    constexpr PoolStorage() : pools() {}
    ~PoolStorage() {}
    InternPool pools[2];
};
constinit PoolStorage poolStorage;

// A text looked up with its hash computed once, before the shard's mutex is taken.
struct TextProbe {
    std::size_t hash;
    std::wstring_view text;
};

struct NodeHash {
    using is_transparent = void;
    std::size_t operator()(const InternNode* node) const { return node->hash; }
    std::size_t operator()(const TextProbe& probe) const { return probe.hash; }
};

struct NodeTextEqual {
    using is_transparent = void;
    bool operator()(const InternNode* a, const InternNode* b) const { return a->text == b->text; }
    bool operator()(const TextProbe& a, const InternNode* b) const { return a.text == b->text; }
    bool operator()(const InternNode* a, const TextProbe& b) const { return a->text == b.text; }
};

} // namespace

struct InternPool::NodeSet {
    std::unordered_set<InternNode*, NodeHash, NodeTextEqual> nodes;
};

InternNode* InternPool::emptyNode() {
    // Never destroyed, so that handles of static objects may still be dropped at exit.
    static InternNode* const empty = new InternNode(false);
    return empty;
}

InternNode* InternPool::acquire(std::wstring&& text) {
    if (text.empty())
        return emptyNode();
    const TextProbe probe{std::hash<std::wstring_view>()(text), text};
    Shard& shard = shards[probe.hash % SHARDS];
    const std::lock_guard<std::mutex> lock(shard.mutex);
    if (shard.nodes == nullptr)
        shard.nodes = new NodeSet;
    auto& nodes = shard.nodes->nodes;
    const auto found = nodes.find(probe);
    if (found != nodes.end()) {
        // Counted under the shard's mutex, so that a release that would free it waits.
        (*found)->handles.fetch_add(1, std::memory_order_relaxed);
        return *found;
    }
    auto node = std::make_unique<InternNode>();
    node->hash = probe.hash;
    node->text = std::move(text);
    nodes.insert(node.get());
    return node.release();
}

void InternPool::releaseCounted(InternNode* node) {
    // Not the last handle: no lock. The last one is dropped under the shard's mutex, where no
    // lookup can hand the node out again before it is gone.
    std::uint64_t seen = node->handles.load(std::memory_order_relaxed);
    while (seen > 1)
        if (node->handles.compare_exchange_weak(seen, seen - 1, std::memory_order_acq_rel))
            return;
    Shard& shard = shards[node->hash % SHARDS];
    std::unique_lock<std::mutex> lock(shard.mutex);
    if (node->handles.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    shard.nodes->nodes.erase(node);
    lock.unlock();
    delete node;
}

InternPool& internPoolOf(int tag) { return poolStorage.pools[tag == 0 ? 0 : 1]; }

} // namespace resources
