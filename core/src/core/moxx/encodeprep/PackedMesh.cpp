// Packing a mesh's polygons into one index list and back.
#include "core/moxx/encodeprep/PackedMesh.h"

#include "util/RecycledBlocks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

// Lists are numbered alike throughout: 0 holds vertex indices, 1 normal indices, 2 + k those of
// texture set k. With ten sets that makes twelve lists, so a head's bits 0 to 11 stay clear of
// IRREGULAR, which is bit 15.
constexpr std::size_t LIST_COUNT = 2 + util::Mesh::UV_SET_COUNT;

std::array<const util::Mesh::IndexList*, LIST_COUNT> listsOf(const util::Mesh::Polygon& polygon) {
    std::array<const util::Mesh::IndexList*, LIST_COUNT> lists{};
    lists[0] = &polygon.vertexIndices;
    lists[1] = &polygon.normalIndices;
    for (std::size_t k = 0; k < util::Mesh::UV_SET_COUNT; ++k)
        lists[2 + k] = &polygon.uvIndices[k];
    return lists;
}

// The lists that may hold entries: without the block of texture sets 1.. those are empty.
std::size_t listsHeld(const util::Mesh::Polygon& polygon) {
    return 2 + polygon.uvIndices.heldCount();
}

// List l of listsOf.
const util::Mesh::IndexList& listOf(const util::Mesh::Polygon& polygon, std::size_t l) {
    return l == 0 ? polygon.vertexIndices : l == 1 ? polygon.normalIndices : polygon.uvIndices[l - 2];
}

// List l of a polygon to hold `length` entries; null for an empty texture list without storage,
// which reads as empty already.
util::Mesh::IndexList* listToFill(util::Mesh::Polygon& polygon, std::size_t l, std::size_t length) {
    // Lists 0 and 1 come back non-null even for length 0, so a caller can clear what a reused
    // polygon still holds. For length above 0 the result is non-null for each list, which lets the
    // regular path of unpackPolygons use it unchecked.
    if (l == 0)
        return &polygon.vertexIndices;
    if (l == 1)
        return &polygon.normalIndices;
    if (length == 0 && l - 2 >= polygon.uvIndices.heldCount())
        return nullptr;
    return &polygon.uvIndices.edit(l - 2);
}

} // namespace

// Sorts a polygon into regular or irregular. With 4 vertex, 4 normal and 4 set 0 indices, bits 0,
// 1 and 2 give lists = 7. With 1 normal index instead, that length is neither 0 nor 4 and the
// polygon is irregular.
PackedMesh::Head PackedMesh::headOf(const util::Mesh::Polygon& polygon) {
    Head head;
    head.normal = polygon.normal;
    head.edgeNormals = polygon.edgeNormals;
    head.corners = static_cast<std::uint32_t>(polygon.vertexIndices.size());
    const std::size_t held = listsHeld(polygon);
    for (std::size_t l = 0; l < held; ++l) {
        const std::size_t length = listOf(polygon, l).size();
        // Without corners a list cannot count as full: an empty one leaves its bit clear, and a
        // filled one makes the polygon irregular.
        if (length == head.corners && head.corners != 0)
            head.lists |= static_cast<std::uint16_t>(1u << l);
        else if (length != 0)
            head.lists |= IRREGULAR;
    }
    // Bits gathered before or after the odd list are dropped, because the other methods test for
    // an irregular head by equality with IRREGULAR.
    if ((head.lists & IRREGULAR) != 0)
        head.lists = IRREGULAR;
    return head;
}

// Must equal the number of entries writeIndices puts out, since the storage is sized from it and
// written without a bounds check. For lists = 7 and 4 corners that is 3 * 4 = 12; an irregular
// face with lengths 4, 1 and 4 takes 12 + 9 = 21.
std::size_t PackedMesh::entriesOf(const util::Mesh::Polygon& polygon, const Head& head) {
    if (head.lists != IRREGULAR)
        return static_cast<std::size_t>(__builtin_popcount(head.lists)) * head.corners;
    std::size_t total = LIST_COUNT;
    for (const util::Mesh::IndexList* list : listsOf(polygon))
        total += list->size();
    return total;
}

// Returns the position after the last entry written, which is where the next polygon's entries
// begin. An irregular polygon writes its lengths for all lists first, zeros included, so that a
// reader can split the entries behind them.
std::uint32_t* PackedMesh::writeIndices(const util::Mesh::Polygon& polygon, const Head& head, std::uint32_t* out) {
    if (head.lists == IRREGULAR) {
        const auto lists = listsOf(polygon);
        for (const util::Mesh::IndexList* list : lists)
            *out++ = static_cast<std::uint32_t>(list->size());
        for (const util::Mesh::IndexList* list : lists)
            out = std::copy(list->begin(), list->end(), out);
        return out;
    }
    // A regular face's lists are full or empty as its bits say.
    for (std::uint32_t bits = head.lists; bits != 0; bits &= bits - 1) {
        const util::Mesh::IndexList& list = listOf(polygon, static_cast<std::size_t>(__builtin_ctz(bits)));
        out = std::copy(list.begin(), list.end(), out);
    }
    return out;
}

// Runs ahead of packPolygons to size the index storage, so headOf is worked out once here and once
// more while packing.
std::size_t PackedMesh::countEntries(const util::Mesh::PolygonList& polygons) {
    std::size_t total = 0;
    for (const util::Mesh::Polygon& polygon : polygons)
        total += entriesOf(polygon, headOf(polygon));
    return total;
}

// Entries carry no offset of their own: a polygon's place follows from the heads before it, so the
// index list has to be read from the front in the same order.
void PackedMesh::packPolygons(const util::Mesh::PolygonList& polygons, Head* heads, std::uint32_t* indices) {
    for (std::size_t p = 0; p < polygons.size(); ++p) {
        heads[p] = headOf(polygons[p]);
        indices = writeIndices(polygons[p], heads[p], indices);
    }
}

// Both lists get their final size first because packPolygons writes through bare pointers.
void PackedMesh::Polygons::pack(const util::Mesh::PolygonList& polygons) {
    heads.resize(polygons.size());
    indices.resize(countEntries(polygons));
    packPolygons(polygons, heads.data(), indices.data());
}

// Walks heads and indices in step, taking as many entries per polygon as its head tells. The
// polygons may be reused ones with old contents, so each list is either assigned or emptied.
void PackedMesh::unpackPolygons(const Head* heads, std::size_t count, const std::uint32_t* indices,
                                util::Mesh::PolygonList& polygons) {
    polygons.resize(count);
    const std::uint32_t* at = indices;
    for (std::size_t p = 0; p < count; ++p) {
        const Head& head = heads[p];
        util::Mesh::Polygon& polygon = polygons[p];
        polygon.normal = head.normal;
        polygon.edgeNormals = head.edgeNormals;
        if (head.lists == IRREGULAR) {
            // All the lengths are read before any list is filled, as they stand together in front
            // of the entries.
            std::array<std::size_t, LIST_COUNT> lengths{};
            for (std::size_t l = 0; l < LIST_COUNT; ++l)
                lengths[l] = *at++;
            for (std::size_t l = 0; l < LIST_COUNT; ++l) {
                if (util::Mesh::IndexList* list = listToFill(polygon, l, lengths[l]))
                    list->assign(at, at + lengths[l]);
                at += lengths[l];
            }
            continue;
        }
        for (std::size_t l = 0; l < LIST_COUNT; ++l) {
            // A clear bit has no entries in the index list, so the read position stays put while a
            // leftover list is emptied.
            if ((head.lists & (1u << l)) == 0) {
                if (util::Mesh::IndexList* list = listToFill(polygon, l, 0))
                    list->clear();
                continue;
            }
            // A set bit implies corners above 0, as headOf sets it, so listToFill does not return
            // null here.
            listToFill(polygon, l, head.corners)->assign(at, at + head.corners);
            at += head.corners;
        }
    }
}

void PackedMesh::Polygons::unpackInto(util::Mesh::PolygonList& polygons) const {
    unpackPolygons(heads.data(), heads.size(), indices.data(), polygons);
}

// The constructor copies these types with memcpy, which needs them trivially copyable. Alignment
// of at most 4 and sizes that are multiples of 4 let the lists follow each other in the block
// without padding.
static_assert(std::is_trivially_copyable_v<util::Vector3<float>> && std::is_trivially_copyable_v<util::Vector2<float>>);
static_assert(alignof(util::Vector3<float>) <= 4 && alignof(util::Vector2<float>) <= 4 &&
              sizeof(util::Vector2<float>) % 4 == 0 && sizeof(util::Vector3<float>) % 4 == 0);

PackedMesh::PackedMesh(const util::Mesh& mesh) : name(mesh.name), material(mesh.material) {
    static_assert(std::is_trivially_copyable_v<Head> && alignof(Head) <= 4 && sizeof(Head) % 4 == 0);
    // Capped at UV_SET_COUNT, the number of slots in uvCounts and of texture bits in a head.
    uvSetCount = static_cast<std::uint8_t>(std::min(mesh.uvSets.size(), util::Mesh::UV_SET_COUNT));
    std::size_t stored = uvSetCount;
    // Trailing empty sets are cut off, but an empty one between filled ones stays, with count 0.
    // With coordinates in sets 0 and 2 of ten, storedSets becomes 3, ownSets 5 and uvCounts[1] 0.
    while (stored > 0 && mesh.uvSets[stored - 1].empty())
        --stored;
    storedSets = static_cast<std::uint8_t>(stored);
    std::size_t coordinates = 0;
    for (std::size_t s = 0; s < stored; ++s) {
        if (!mesh.uvSets[s].empty())
            ownSets |= static_cast<std::uint16_t>(1u << s);
        uvCounts[s] = static_cast<std::uint32_t>(mesh.uvSets[s].size());
        coordinates += mesh.uvSets[s].size();
    }
    vertexCount = static_cast<std::uint32_t>(mesh.vertices.size());
    normalCount = static_cast<std::uint32_t>(mesh.normals.size());
    faceCount = static_cast<std::uint32_t>(mesh.faces.size());
    const std::size_t entries = countEntries(mesh.faces);
    // The sum has to cover the same lists that are written below; a mesh with none of them gets no
    // block, and then the counts are 0 too.
    const std::size_t bytes = sizeof(util::Vector3<float>) * (mesh.vertices.size() + mesh.normals.size()) +
                              sizeof(util::Vector2<float>) * coordinates + sizeof(Head) * mesh.faces.size() +
                              sizeof(std::uint32_t) * entries;
    if (bytes != 0) {
        // From the thread's recycled blocks: most are small, and made and freed by the thousand.
        block = std::unique_ptr<std::byte, BlockRelease>(static_cast<std::byte*>(util::recycledblocks::take(bytes)),
                                                         BlockRelease{bytes});
        std::byte* at = block.get();
        // Copies one list and moves the write position behind it. The order of the calls fixes the
        // layout that uvOffset and the data accessors compute again. Empty lists skip memcpy,
        // whose source pointer must be valid even for size 0.
        const auto put = [&at](const auto* source, std::size_t count) {
            const std::size_t size = count * sizeof(*source);
            if (size != 0)
                std::memcpy(at, source, size);
            at += size;
        };
        put(mesh.vertices.data(), mesh.vertices.size());
        put(mesh.normals.data(), mesh.normals.size());
        for (std::size_t s = 0; s < stored; ++s)
            put(mesh.uvSets[s].data(), mesh.uvSets[s].size());
        // The position now stands behind the last stored texture set: the heads go there and the
        // index entries directly after them.
        packPolygons(mesh.faces, reinterpret_cast<Head*>(at),
                     reinterpret_cast<std::uint32_t*>(at + sizeof(Head) * mesh.faces.size()));
    }
    // The pointer stays null for a mesh with faces alone, and appendTransformedTo turns down a
    // mesh that has it set.
    if (!mesh.edges.empty() || !mesh.points.empty() || !mesh.faceRangeMaterials.empty() ||
        !mesh.faceRangeStarts.empty() || !mesh.holes.empty()) {
        rare = std::make_unique<Rare>();
        rare->edges.pack(mesh.edges);
        rare->points.pack(mesh.points);
        rare->faceRangeMaterials = mesh.faceRangeMaterials;
        rare->faceRangeStarts = mesh.faceRangeStarts;
        rare->holes = mesh.holes;
    }
}

PackedMesh::PackedMesh(PackedMesh&& other) noexcept
    : name(std::move(other.name)), material(std::move(other.material)), block(std::move(other.block)),
      vertexCount(other.vertexCount), normalCount(other.normalCount), faceCount(other.faceCount),
      uvCounts(other.uvCounts), uvSetCount(other.uvSetCount), storedSets(other.storedSets), ownSets(other.ownSets),
      rare(std::move(other.rare)) {
    // The counts were copied, not moved, so they are zeroed here; otherwise other would report
    // entries with no block behind them.
    other.release();
}

PackedMesh& PackedMesh::operator=(PackedMesh&& other) noexcept {
    // Without this test a self-assignment would run release on the object itself and empty it.
    if (this != &other) {
        name = std::move(other.name);
        material = std::move(other.material);
        // The old block is freed with its own byte count before the deleter of the new one is
        // taken over.
        block = std::move(other.block);
        vertexCount = other.vertexCount;
        normalCount = other.normalCount;
        faceCount = other.faceCount;
        uvCounts = other.uvCounts;
        uvSetCount = other.uvSetCount;
        storedSets = other.storedSets;
        ownSets = other.ownSets;
        rare = std::move(other.rare);
        other.release();
    }
    return *this;
}

void PackedMesh::BlockRelease::operator()(std::byte* block) const noexcept {
    util::recycledblocks::give(block, bytes);
}

// Each list of the block was written with memcpy, which made its objects, or entry by entry.
template <typename T> const T* PackedMesh::inBlock(std::size_t offset) const {
    // Offsets are in bytes. The null result goes with counts of 0, so callers form empty ranges
    // from it and do not read through it.
    return block ? std::launder(reinterpret_cast<const T*>(block.get() + offset)) : nullptr;
}

const util::Vector3<float>* PackedMesh::vertexData() const {
    return inBlock<util::Vector3<float>>(0);
}

const util::Vector3<float>* PackedMesh::normalData() const {
    return inBlock<util::Vector3<float>>(sizeof(util::Vector3<float>) * vertexCount);
}

std::size_t PackedMesh::uvOffset(std::size_t s) const {
    // The sum is widened to std::size_t before adding, so two large 32-bit counts cannot wrap.
    std::size_t offset = sizeof(util::Vector3<float>) * (std::size_t{vertexCount} + normalCount);
    for (std::size_t k = 0; k < s; ++k)
        offset += sizeof(util::Vector2<float>) * uvCounts[k];
    return offset;
}

const util::Vector2<float>* PackedMesh::uvData(std::size_t s) const {
    return inBlock<util::Vector2<float>>(uvOffset(s));
}

const PackedMesh::Head* PackedMesh::headData() const {
    return inBlock<Head>(uvOffset(storedSets));
}

const std::uint32_t* PackedMesh::indexData() const {
    return inBlock<std::uint32_t>(uvOffset(storedSets) + sizeof(Head) * faceCount);
}

// Target may hold another mesh's data, so each part is overwritten or cleared, including texture
// sets past storedSets and the lists that come from rare.
void PackedMesh::unpackInto(util::Mesh& target) const {
    target.name = name;
    target.material = material;
    target.vertices.assign(vertexData(), vertexData() + vertexCount);
    target.normals.assign(normalData(), normalData() + normalCount);
    target.uvSets.resize(uvSetCount);
    for (std::size_t s = 0; s < storedSets; ++s)
        target.uvSets[s].assign(uvData(s), uvData(s) + uvCounts[s]);
    for (std::size_t s = storedSets; s < uvSetCount; ++s)
        target.uvSets[s].clear();
    unpackPolygons(headData(), faceCount, indexData(), target.faces);
    if (rare) {
        rare->edges.unpackInto(target.edges);
        rare->points.unpackInto(target.points);
        target.faceRangeMaterials = rare->faceRangeMaterials;
        target.faceRangeStarts = rare->faceRangeStarts;
        target.holes = rare->holes;
    } else {
        target.edges.clear();
        target.points.clear();
        target.faceRangeMaterials.clear();
        target.faceRangeStarts.clear();
        target.holes.clear();
    }
    target.invalidateCaches();
}

std::unique_ptr<util::Mesh> PackedMesh::unpack() const {
    auto mesh = std::make_unique<util::Mesh>();
    unpackInto(*mesh);
    return mesh;
}

// Works in a fixed order: refuse before anything is changed, settle the texture sets and shifts,
// append vertices, normals and coordinates, then add the faces with shifted indices. The sizes
// taken at the start are the shifts: with 8 vertices in target, packed vertex index 3 becomes 11.
bool PackedMesh::appendTransformedTo(util::Mesh& target, const util::Matrix<float>& m, bool faceNormals) const {
    constexpr std::size_t SETS = util::Mesh::UV_SET_COUNT;
    // The loops below index target.uvSets up to UV_SET_COUNT, so a target with fewer sets is
    // refused.
    if (rare || target.uvSets.size() < SETS)
        return false;
    const std::size_t F = target.faces.size();
    const auto V = static_cast<std::uint32_t>(target.vertices.size());
    const auto N = static_cast<std::uint32_t>(target.normals.size());
    // The general append's normal cases: only those that leave the existing faces alone.
    if (normalCount == 0 ? F > 0 && N > 0 : F > 0 && N == 0)
        return false;
    const std::uint32_t normalShift = normalCount == 0 ? 0 : N;
    std::array<bool, SETS> setInUse{};
    std::array<std::uint32_t, SETS> uvShift{};
    // The lists a regular face touches: its own, and the used sets it has no coordinates in.
    std::uint32_t usedSets = 0;
    // A target set counts as used if it has coordinates or the packed mesh brings some. The shift
    // is read after the shared (0, 0) is added, so a set that was empty gets shift 1.
    for (std::size_t k = 0; k < SETS; ++k) {
        util::Mesh::UVSet& set = target.uvSets[k];
        if (set.empty() && (ownSets & (1u << k)) != 0) {
            // A set only the appended mesh has: the existing faces share one coordinate (0, 0).
            set.emplace_back(0.f, 0.f);
            for (std::size_t f = 0; f < F; ++f)
                target.faces[f].uvIndices.edit(k).assign(target.faces[f].vertexIndices.size(), 0u);
        }
        setInUse[k] = !set.empty();
        uvShift[k] = static_cast<std::uint32_t>(set.size());
        if (setInUse[k])
            usedSets |= 1u << (2 + k);
    }

    // Grown by doubling, as a resize would, and written once: no zero fill first.
    const util::Vector3<float>* vertices = vertexData();
    // Reserving just the needed size could reallocate on each of many small appends. With capacity
    // 100 and 101 needed, 200 is reserved.
    if (target.vertices.capacity() < V + vertexCount)
        target.vertices.reserve(std::max<std::size_t>(V + vertexCount, 2 * target.vertices.capacity()));
    for (std::size_t i = 0; i < vertexCount; ++i)
        target.vertices.push_back(m.transformPoint(vertices[i]));
    if (normalCount != 0) {
        const util::Vector3<float>* normals = normalData();
        // Normals go through the cofactor matrix so that they stay perpendicular under uneven
        // scaling, with no division by the determinant. For x scaled by 2, direction (1, 1, 0)
        // becomes (1, 2, 0), hence the normalizing.
        const util::Matrix<float> c = m.cofactorMatrix();
        target.normals.resize(N + normalCount);
        for (std::size_t i = 0; i < normalCount; ++i) {
            util::Vector3<float> n = c.transformDirection(normals[i]);
            n.normalize();
            target.normals[N + i] = n;
        }
    }
    // This must come before the face loop, which may append further (0, 0) entries to the same
    // sets; the packed coordinates have to start exactly at uvShift.
    for (std::uint32_t own = ownSets; own != 0; own &= own - 1) {
        const auto k = static_cast<std::size_t>(__builtin_ctz(own));
        target.uvSets[k].insert(target.uvSets[k].end(), uvData(k), uvData(k) + uvCounts[k]);
    }

    const std::size_t count = faceCount;
    if (target.faces.capacity() < F + count)
        target.faces.reserve(std::max(F + count, 2 * target.faces.capacity()));
    const std::array<std::uint32_t, 2> shifts{V, normalShift};
    const std::uint32_t* at = indexData();
    const Head* heads = headData();
    for (std::size_t h = 0; h < count; ++h) {
        const Head& head = heads[h];
        util::Mesh::Polygon& polygon = target.faces.emplace_back();
        polygon.normal = head.normal;
        polygon.edgeNormals = head.edgeNormals;
        std::array<std::uint32_t, LIST_COUNT> irregular;
        const std::uint32_t* lengthOf = nullptr;
        // A fresh polygon's lists are empty and it holds no texture sets: a list that stays empty
        // and needs no (0, 0) is passed over.
        std::uint32_t touched = (1u << LIST_COUNT) - 1;
        if (head.lists == IRREGULAR) {
            std::copy(at, at + LIST_COUNT, irregular.begin());
            at += LIST_COUNT;
            lengthOf = irregular.data();
        } else {
            touched = (head.lists | usedSets) & ((1u << LIST_COUNT) - 1);
        }
        // Lists are taken from the lowest bit up, the order in which they were packed. List 0 is
        // thus filled before a texture list needs the corner count from vertexIndices.
        for (; touched != 0; touched &= touched - 1) {
            const auto l = static_cast<std::size_t>(__builtin_ctz(touched));
            const std::size_t length =
                lengthOf != nullptr ? lengthOf[l] : (head.lists & (1u << l)) != 0 ? head.corners : 0;
            if (l >= 2 && length == 0 && setInUse[l - 2]) {
                // A face without coordinates in a used set gets one (0, 0) of its own.
                util::Mesh::UVSet& set = target.uvSets[l - 2];
                set.emplace_back(0.f, 0.f);
                // The index is already one into target's set, so no shift is added: if the set
                // held 8 coordinates, a quad gets 8, 8, 8, 8. No packed entries belong to this
                // list, so the read position stays.
                polygon.uvIndices.edit(l - 2).assign(polygon.vertexIndices.size(),
                                                     static_cast<std::uint32_t>(set.size() - 1));
                continue;
            }
            util::Mesh::IndexList* list = listToFill(polygon, l, length);
            if (list == nullptr)
                continue;
            const std::uint32_t shift = l < 2 ? shifts[l] : uvShift[l - 2];
            // Copied, then shifted in place: no zero fill first.
            list->assign(at, at + length);
            if (shift != 0)
                for (std::uint32_t& index : *list)
                    index += shift;
            at += length;
        }
        // Needs the moved vertices and the shifted vertex indices, both of which are in place by
        // now.
        if (faceNormals)
            util::Mesh::computeFaceNormal(target.vertices, &polygon, polygon.normal);
    }
    target.invalidateCaches();
    return true;
}

// Block and counts are cleared together so that the accessors' null pointers go with empty ranges;
// the name and material are kept.
void PackedMesh::release() {
    block.reset();
    vertexCount = 0;
    normalCount = 0;
    faceCount = 0;
    uvCounts.fill(0);
    uvSetCount = 0;
    storedSets = 0;
    ownSets = 0;
    rare.reset();
}

// Without vertices the box is returned as constructed.
util::AABB<float> PackedMesh::getTransformedBoundingBox(const util::Matrix<float>& m) const {
    util::AABB<float> box;
    const util::Vector3<float>* vertices = vertexData();
    for (std::size_t i = 0; i < vertexCount; ++i)
        box.add(m.transformPoint(vertices[i]));
    return box;
}
