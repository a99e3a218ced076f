#include "util/mesh/PieceLists.h"

#include "util/Sanitizers.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace util::piecelists {

namespace {

template <typename List> List reserved(std::size_t capacity) {
    List list;
    list.reserve(capacity);
    return list;
}

} // namespace

#if defined(MOX_ADDRESS_SANITIZER)

void keep(Mesh&) noexcept {}

Mesh::VertexList vertexList(std::size_t capacity) {
    return reserved<Mesh::VertexList>(capacity);
}

Mesh::PolygonList polygonList(std::size_t capacity) {
    return reserved<Mesh::PolygonList>(capacity);
}

Mesh::IndexList cornerList(std::size_t capacity) {
    return reserved<Mesh::IndexList>(capacity);
}

#else

namespace {

// Lists of up to 16 vertices or corners and 8 faces (a face piece's and a small building's), MAX_KEPT
// in all. Corner lists of up to four are held in their polygons and never kept.
constexpr std::size_t MAX_ENTRIES = 16;
constexpr std::size_t MAX_FACES = 8;
constexpr std::size_t LISTS_PER_CAPACITY = 32;
constexpr std::size_t MAX_KEPT = 96;

// A freed list is kept only for a capacity asked for since the last one was kept, so that lists of
// capacities nobody asks for again do not stay, and a thread making no small meshes keeps nothing.
template <typename List, std::size_t MaxCapacity> struct ListsByCapacity {
    List lists[MaxCapacity][LISTS_PER_CAPACITY];
    std::uint8_t counts[MaxCapacity] = {};
    std::uint8_t asked[MaxCapacity] = {};

    void keep(List& list, std::size_t& kept, std::size_t& askedInAll) {
        const std::size_t c = list.capacity() - 1;
        if (c >= MaxCapacity || asked[c] == 0 || counts[c] == LISTS_PER_CAPACITY || kept == MAX_KEPT)
            return;
        list.clear();
        lists[c][counts[c]++] = std::move(list);
        --asked[c];
        --askedInAll;
        ++kept;
    }
    bool take(std::size_t capacity, List& out, std::size_t& kept, std::size_t& askedInAll) {
        const std::size_t c = capacity - 1;
        if (c >= MaxCapacity)
            return false;
        if (asked[c] < LISTS_PER_CAPACITY) {
            ++asked[c];
            ++askedInAll;
        }
        if (counts[c] == 0)
            return false;
        out = std::move(lists[c][--counts[c]]);
        --kept;
        return true;
    }
};

struct Spares {
    ListsByCapacity<Mesh::VertexList, MAX_ENTRIES> vertexLists;
    ListsByCapacity<Mesh::PolygonList, MAX_FACES> polygonLists;
    ListsByCapacity<Mesh::IndexList, MAX_ENTRIES> cornerLists;
    std::size_t kept = 0;
    std::size_t asked = 0;
};

enum class State : std::uint8_t { NONE, KEEPING, GONE };

// Trivially constructed, so that reaching them costs no guard; Release frees the spares. The
// pointer is null before the first request and after the release.
thread_local Spares* spares = nullptr;
thread_local State state = State::NONE;

struct Release {
    ~Release() {
        state = State::GONE;
        delete spares;
        spares = nullptr;
    }
};

// Made by the first request: a thread that only frees meshes keeps nothing.
Spares* start() noexcept {
    if (state != State::NONE)
        return nullptr;
    state = State::GONE;
    thread_local Release release;
    spares = new (std::nothrow) Spares;
    if (spares != nullptr)
        state = State::KEEPING;
    return spares;
}

inline Spares* ready() noexcept {
    return spares != nullptr ? spares : start();
}

} // namespace

void keep(Mesh& mesh) noexcept {
    Spares* s = spares;
    if (s == nullptr || s->asked == 0 || s->kept == MAX_KEPT)
        return;
    s->vertexLists.keep(mesh.vertices, s->kept, s->asked);
    for (std::size_t f = 0; f < mesh.faces.size() && s->asked > 0 && s->kept < MAX_KEPT; ++f)
        if (mesh.faces[f].vertexIndices.capacity() > Mesh::IndexList::INLINE_CAPACITY)
            s->cornerLists.keep(mesh.faces[f].vertexIndices, s->kept, s->asked);
    s->polygonLists.keep(mesh.faces, s->kept, s->asked);
}

Mesh::VertexList vertexList(std::size_t capacity) {
    Mesh::VertexList list;
    if (Spares* s = ready(); s == nullptr || !s->vertexLists.take(capacity, list, s->kept, s->asked))
        list.reserve(capacity);
    return list;
}

Mesh::PolygonList polygonList(std::size_t capacity) {
    Mesh::PolygonList list;
    if (Spares* s = ready(); s == nullptr || !s->polygonLists.take(capacity, list, s->kept, s->asked))
        list.reserve(capacity);
    return list;
}

Mesh::IndexList cornerList(std::size_t capacity) {
    Mesh::IndexList list;
    // Short lists are held in the polygon: nothing to keep or hand out.
    if (capacity <= Mesh::IndexList::INLINE_CAPACITY) {
        list.reserve(capacity);
        return list;
    }
    if (Spares* s = ready(); s == nullptr || !s->cornerLists.take(capacity, list, s->kept, s->asked))
        list.reserve(capacity);
    return list;
}

#endif

void appendCopies(const Mesh::PolygonList& polygons, Mesh::PolygonList& out) {
    out.reserve(out.size() + polygons.size());
    for (const Mesh::Polygon& source : polygons) {
        // The corners go into a list of exactly their count, as a new copy's would.
        Mesh::Polygon& copy = out.emplace_back();
        copy.vertexIndices = cornerList(source.vertexIndices.size());
        copy = source;
    }
}

} // namespace util::piecelists
