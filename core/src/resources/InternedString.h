#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace resources {

// One interned text: its value, its hash and the handles that hold it. The empty text is one
// node for every pool that is never counted, so that the many empty fields of URIs made on
// different threads at once do not all write one counter.
struct InternNode {
    InternNode() = default;
    explicit InternNode(bool isCounted) : counted(isCounted) {}

    std::wstring text;
    std::size_t hash = 0;
    std::atomic<std::uint64_t> handles{1};
    bool counted = true;
};

// A process-wide pool of immutable wide strings, in shards by hash, each with its own mutex:
// URIs are made on every worker at once, and one mutex for the whole pool made them wait on each
// other. Equal texts share one node; a node goes when its last handle does.
class InternPool {
public:
    constexpr InternPool() = default;
    InternPool(const InternPool&) = delete;
    InternPool& operator=(const InternPool&) = delete;

    // A counted node of the text; the empty text gives the uncounted empty node.
    InternNode* acquire(std::wstring&& text);
    // Counts one more handle of a node already held.
    static void retain(InternNode* node) {
        if (node->counted)
            node->handles.fetch_add(1, std::memory_order_relaxed);
    }
    // Drops one handle; the last one removes the node from its shard.
    void release(InternNode* node) {
        if (node->counted)
            releaseCounted(node);
    }
    static const std::wstring& text(const InternNode* node) { return node->text; }
    static InternNode* emptyNode();

private:
    void releaseCounted(InternNode* node);

    struct NodeSet;
    // Its own cache line each, so that threads on different shards do not share a mutex's line.
    struct alignas(64) Shard {
        std::mutex mutex;
        NodeSet* nodes = nullptr; // made on the first text, under the mutex
    };
    static constexpr std::size_t SHARDS = 64;
    Shard shards[SHARDS];
};

// A handle of an interned text. Handles compare and hash by identity: two are equal exactly
// when their texts are.
class InternHandle {
public:
    const std::wstring& get() const { return InternPool::text(node); }
    operator const std::wstring&() const { return get(); }
    bool operator==(const InternHandle& other) const { return node == other.node; }
    std::size_t identityHash() const { return std::hash<const void*>()(node); }

protected:
    InternHandle() : node(InternPool::emptyNode()) {}
    InternHandle(InternPool& pool, std::wstring&& text) : node(pool.acquire(std::move(text))) {}
    InternHandle(const InternHandle& other) : node(other.node) { InternPool::retain(node); }
    InternHandle(InternHandle&& other) noexcept : node(other.node) { other.node = InternPool::emptyNode(); }
    void assign(InternPool& pool, const InternHandle& other) {
        InternPool::retain(other.node);
        pool.release(node);
        node = other.node;
    }
    void swapWith(InternHandle& other) noexcept { std::swap(node, other.node); }
    void drop(InternPool& pool) { pool.release(node); }
    bool isCounted() const { return node->counted; }

private:
    InternNode* node;
};

// The pool of a tag, made before any code runs and never destroyed, so that it outlives every
// static handle, also at process exit.
InternPool& internPoolOf(int tag);

// Handles of the pool of one tag; texts of different pools are never the same handle.
template <int Tag> class InternedPool : public InternHandle {
public:
    InternedPool() = default;
    InternedPool(std::wstring text) : InternHandle(pool(), std::move(text)) {}
    InternedPool(const InternedPool&) = default;
    InternedPool(InternedPool&&) noexcept = default;
    InternedPool& operator=(const InternedPool& other) {
        assign(pool(), other);
        return *this;
    }
    InternedPool& operator=(InternedPool&& other) noexcept {
        swapWith(other);
        return *this;
    }
    // Most fields of a URI hold the uncounted empty text: they need not find their pool.
    ~InternedPool() {
        if (isCounted())
            drop(pool());
    }

private:
    static InternPool& pool() { return internPoolOf(Tag); }
};

// URI texts and parts, resolve-map keys and URI strings.
using InternedString = InternedPool<0>;
// Local file-system paths of URIs.
using InternedPath = InternedPool<1>;

// The empty text of a pool. Fields start as copies of it: the empty node is never counted, so a
// copy is a pointer copy.
template <typename Pool> const Pool& emptyInterned() {
    static const Pool* empty = new Pool();
    return *empty;
}

// Hash and equality over the text of interned strings, so that a table keyed by interned
// strings can be searched with plain text without interning it. Two interned strings are equal
// exactly when they are the same handle.
struct InternedTextHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view s) const { return std::hash<std::wstring_view>()(s); }
    std::size_t operator()(const InternedString& s) const { return (*this)(std::wstring_view(s.get())); }
};

struct InternedTextEqual {
    using is_transparent = void;
    bool operator()(const InternedString& a, const InternedString& b) const { return a == b; }
    bool operator()(const InternedString& a, std::wstring_view b) const { return a.get() == b; }
    bool operator()(std::wstring_view a, const InternedString& b) const { return a == b.get(); }
};

} // namespace resources

template <int Tag> struct std::hash<resources::InternedPool<Tag>> {
    std::size_t operator()(const resources::InternedPool<Tag>& s) const { return s.identityHash(); }
};
