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

Mesh::Polygon polygon() {
    return {};
}

void appendCopies(const Mesh::PolygonList& polygons, Mesh::PolygonList& out) {
    out.insert(out.end(), polygons.begin(), polygons.end());
}

#else

namespace {

// Lists of up to 16 vertices or corners and 8 faces, a face piece's and a small building's, kept
// by their capacity. The counts cover the trees a worker frees at once; past them and the sizes
// the heap takes the lists.
constexpr std::size_t MAX_ENTRIES = 16;
constexpr std::size_t MAX_FACES = 8;
constexpr std::size_t LISTS_PER_CAPACITY = 32;
constexpr std::size_t MAX_POLYGONS = 512;

template <typename List, std::size_t MaxCapacity> struct ListsByCapacity {
    List lists[MaxCapacity][LISTS_PER_CAPACITY];
    std::uint8_t counts[MaxCapacity] = {};

    void keep(List& list) {
        const std::size_t c = list.capacity();
        if (c == 0 || c > MaxCapacity || counts[c - 1] == LISTS_PER_CAPACITY)
            return;
        list.clear();
        lists[c - 1][counts[c - 1]++] = std::move(list);
    }
    List take(std::size_t capacity) {
        if (capacity > 0 && capacity <= MaxCapacity && counts[capacity - 1] > 0)
            return std::move(lists[capacity - 1][--counts[capacity - 1]]);
        return reserved<List>(capacity);
    }
};

struct Spares {
    ListsByCapacity<Mesh::VertexList, MAX_ENTRIES> vertexLists;
    ListsByCapacity<Mesh::PolygonList, MAX_FACES> polygonLists;
    // Room for MAX_POLYGONS from the start, so that keeping never allocates.
    Mesh::PolygonList polygons;
};

enum class State : std::uint8_t { NONE, KEEPING, GONE };

// A trivially constructed pointer, so that reaching it costs no guard; Release frees it.
thread_local Spares* spares = nullptr;
thread_local State state = State::NONE;

struct Release {
    ~Release() {
        state = State::GONE;
        delete spares;
        spares = nullptr;
    }
};

Spares* ready() noexcept {
    if (state == State::NONE) {
        state = State::GONE;
        thread_local Release release;
        auto* made = new (std::nothrow) Spares;
        if (made == nullptr)
            return nullptr;
        try {
            made->polygons.reserve(MAX_POLYGONS);
        } catch (...) {
            delete made;
            return nullptr;
        }
        spares = made;
        state = State::KEEPING;
    }
    return state == State::KEEPING ? spares : nullptr;
}

Spares* kept() {
    return state == State::KEEPING ? spares : nullptr;
}

bool small(const Mesh::IndexList& list) {
    return list.capacity() <= MAX_ENTRIES;
}

// The polygon's corner storage as an empty polygon; sets 1.. and oversized lists are left to go.
void keepPolygon(Spares& s, Mesh::Polygon& polygon) {
    if (polygon.vertexIndices.capacity() == 0 || !small(polygon.vertexIndices))
        return;
    Mesh::Polygon& spare = s.polygons.emplace_back();
    spare.vertexIndices = std::move(polygon.vertexIndices);
    spare.vertexIndices.clear();
    if (small(polygon.normalIndices)) {
        spare.normalIndices = std::move(polygon.normalIndices);
        spare.normalIndices.clear();
    }
    if (Mesh::IndexList& set0 = polygon.uvIndices.edit(0); small(set0)) {
        spare.uvIndices.edit(0) = std::move(set0);
        spare.uvIndices.edit(0).clear();
    }
}

} // namespace

void keep(Mesh& mesh) noexcept {
    if (mesh.faces.empty() && mesh.vertices.empty())
        return;
    Spares* s = ready();
    if (s == nullptr)
        return;
    s->vertexLists.keep(mesh.vertices);
    for (std::size_t f = 0; f < mesh.faces.size() && s->polygons.size() < MAX_POLYGONS; ++f)
        keepPolygon(*s, mesh.faces[f]);
    s->polygonLists.keep(mesh.faces);
}

Mesh::VertexList vertexList(std::size_t capacity) {
    Spares* s = kept();
    return s != nullptr ? s->vertexLists.take(capacity) : reserved<Mesh::VertexList>(capacity);
}

Mesh::PolygonList polygonList(std::size_t capacity) {
    Spares* s = kept();
    return s != nullptr ? s->polygonLists.take(capacity) : reserved<Mesh::PolygonList>(capacity);
}

Mesh::Polygon polygon() {
    Spares* s = kept();
    if (s == nullptr || s->polygons.empty())
        return {};
    Mesh::Polygon spare = std::move(s->polygons.back());
    s->polygons.pop_back();
    return spare;
}

void appendCopies(const Mesh::PolygonList& polygons, Mesh::PolygonList& out) {
    out.reserve(out.size() + polygons.size());
    Spares* s = kept();
    for (const Mesh::Polygon& source : polygons) {
        if (s == nullptr || s->polygons.empty()) {
            out.push_back(source);
            continue;
        }
        Mesh::Polygon& copy = out.emplace_back(std::move(s->polygons.back()));
        s->polygons.pop_back();
        copy = source;
    }
}

#endif

} // namespace util::piecelists
