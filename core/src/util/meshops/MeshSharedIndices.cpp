// One index per corner for every attribute: each distinct combination of position, normal and
// texture coordinates that some corner uses becomes one new vertex.
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace util {

namespace {

// Rebuilds the vertex, normal and uv lists in step, so that one number addresses them all. unify
// forms a key from the old indices of each corner, looks it up in a hash set of pointers into a
// KeyPool and either reuses the number stored behind the key or appends a new entry to each list.
// The two public methods differ only in which attributes they let take part, and they drop the
// caches when vertex numbers changed. This value stands in a key for an index the corner does not
// have.
constexpr std::uint32_t ABSENT = 0xFFFFFFFFu;

// Keys of one length (vertex index, then the normal index if normals take part, then one index
// per taking-part set), each stored with its new index in blocks that never move.
class KeyPool {
public:
    // The extra slot per key holds its new index. A block has room for one and a half times the
    // expected keys, between 1 and 1000: 100 expected keys give 150, 2000 give 1000, and 0 gives
    // 1.
    KeyPool(std::size_t keyLength, std::size_t reserved)
        : stride(keyLength + 1),
          blockKeys(std::max<std::size_t>(1, std::min<std::size_t>(reserved + reserved / 2, 1000))) {}

    // A slot for the next key; it becomes part of the pool once kept.
    std::uint32_t* scratch() {
        // A full block is followed by a new one instead of being enlarged, because the hash set
        // holds raw pointers into the blocks. The outer vector may reallocate, but that moves just
        // the owning pointers.
        if (blocks.empty() || used == blockKeys) {
            blocks.push_back(std::make_unique<std::uint32_t[]>(blockKeys * stride));
            used = 0;
        }
        return blocks.back().get() + used * stride;
    }
    // Without this call the next scratch() returns the same slot, so the key of a corner that was
    // already known is simply overwritten.
    void keep() { ++used; }

    struct Hash {
        std::size_t length;
        // Hashes the key's contents, not the pointer, and leaves out the new index behind it, so a
        // scratch key can find a stored one.
        std::size_t operator()(const std::uint32_t* key) const {
            std::size_t h = 0;
            for (std::size_t i = 0; i < length; ++i)
                h ^= key[i] + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            return h;
        }
    };
    struct Equal {
        std::size_t length;
        bool operator()(const std::uint32_t* a, const std::uint32_t* b) const {
            return std::memcmp(a, b, length * sizeof(std::uint32_t)) == 0;
        }
    };

private:
    std::size_t stride;
    std::size_t blockKeys;
    std::size_t used = 0;
    std::vector<std::unique_ptr<std::uint32_t[]>> blocks;
};

// Rebuilds the attribute lists over the taking-part sets (ascending) and, when `normals` is set,
// the normals; returns whether any vertex index changed.
bool unify(Mesh& mesh, bool normals, const std::vector<std::size_t>& sets) {
    // With normals and one uv set a key has 3 entries and takes 4 slots in the pool.
    const std::size_t keyLength = 1 + (normals ? 1 : 0) + sets.size();
    std::size_t reserved = std::max(mesh.vertices.size(), normals ? mesh.normals.size() : 0);
    for (std::size_t s : sets)
        reserved = std::max(reserved, mesh.uvSets[s].size());

    Mesh::VertexList newVertices, newNormals;
    std::vector<Mesh::UVSet> newUVs(sets.size());
    newVertices.reserve(reserved);
    if (normals)
        newNormals.reserve(reserved);
    for (Mesh::UVSet& uv : newUVs)
        uv.reserve(reserved);

    KeyPool pool(keyLength, reserved);
    std::unordered_set<const std::uint32_t*, KeyPool::Hash, KeyPool::Equal> index(reserved, KeyPool::Hash{keyLength},
                                                                                  KeyPool::Equal{keyLength});
    bool changed = false;

    // New vertices are numbered in order of first use, faces first. A vertex that no corner uses
    // is not copied and so disappears.
    for (Mesh::PolygonList* list : {&mesh.faces, &mesh.edges, &mesh.points}) {
        for (Mesh::Polygon& p : *list) {
            for (std::size_t c = 0; c < p.vertexIndices.size(); ++c) {
                std::uint32_t* key = pool.scratch();
                std::size_t k = 0;
                key[k++] = p.vertexIndices[c];
                if (normals)
                    key[k++] = c < p.normalIndices.size() ? p.normalIndices[c] : ABSENT;
                for (std::size_t s : sets)
                    key[k++] = c < p.uvIndices[s].size() ? p.uvIndices[s][c] : ABSENT;

                std::uint32_t newIndex;
                const auto found = index.find(key);
                if (found != index.end()) {
                    // The slot behind the stored key holds the number it was given.
                    newIndex = (*found)[keyLength];
                } else {
                    newIndex = static_cast<std::uint32_t>(newVertices.size());
                    // Safe to write before the insertion, as neither hash nor comparison reads
                    // this slot.
                    key[keyLength] = newIndex;
                    index.insert(key);
                    pool.keep();
                    newVertices.push_back(mesh.vertices[key[0]]);
                    // Reads the key back in the order it was written: normal first, then the sets.
                    // A missing index gets a zero normal or coordinate, so that all the lists keep
                    // the same length.
                    k = 1;
                    if (normals) {
                        const std::uint32_t n = key[k++];
                        newNormals.push_back(n == ABSENT ? Vector3<float>(0.f, 0.f, 0.f) : mesh.normals[n]);
                    }
                    for (std::size_t i = 0; i < sets.size(); ++i) {
                        const std::uint32_t t = key[k++];
                        newUVs[i].push_back(t == ABSENT ? Vector2<float>(0.f, 0.f) : mesh.uvSets[sets[i]][t]);
                    }
                }

                // Vertex 4 used with normals 1 and 7 gives the keys (4,1) and (4,7), hence two
                // vertices at one position, and at least one of them gets a new number.
                if (p.vertexIndices[c] != newIndex)
                    changed = true;
                p.vertexIndices[c] = newIndex;
                // An attribute list that was empty stays empty, although its key entry was ABSENT.
                if (normals && !p.normalIndices.empty())
                    p.normalIndices[c] = newIndex;
                for (std::size_t s : sets)
                    if (!p.uvIndices[s].empty())
                        p.uvIndices.entries(s)[c] = newIndex;
            }
        }
    }

    // Catches unused vertices dropped from the end, which leave the remaining numbers as they
    // were.
    if (newVertices.size() != mesh.vertices.size())
        changed = true;
    // The swap comes after all the corners, since new entries are read from the old lists until
    // then.
    mesh.vertices.swap(newVertices);
    if (normals)
        mesh.normals.swap(newNormals);
    for (std::size_t i = 0; i < sets.size(); ++i)
        mesh.uvSets[sets[i]].swap(newUVs[i]);
    return changed;
}

} // namespace

// Attributes that are absent are left out; if none remains, the mesh keeps its lists, including
// unused vertices. Uv sets other than the first keep their own indices.
void Mesh::unifyIndices(bool withNormals, bool firstUVSet) {
    const bool useNormals = withNormals && !normals.empty();
    std::vector<std::size_t> sets;
    if (firstUVSet && !uvSets.empty() && !uvSets[0].empty())
        sets.push_back(0);
    if (!useNormals && sets.empty())
        return;
    // The edge-use map is keyed by vertex index.
    if (unify(*this, useNormals, sets))
        invalidateCaches();
}

// Like unifyIndices, but with the normals and each uv set that has entries.
void Mesh::unifyAllIndices() {
    const bool useNormals = !normals.empty();
    std::vector<std::size_t> sets;
    for (std::size_t s = 0; s < uvSets.size(); ++s)
        if (!uvSets[s].empty())
            sets.push_back(s);
    if (!useNormals && sets.empty())
        return;
    if (unify(*this, useNormals, sets))
        invalidateCaches();
}

} // namespace util
