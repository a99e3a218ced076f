// The encode preparator's collection: adding shapes and initial shapes, instancing of cached
// assets, the fetch, the bounding box, the memory estimate and material naming.
#include "core/moxx/encodeprep/EncodePreparatorImpl.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "core/moxx/materials/MaterialImpl.h"
#include "core/moxx/shapeview/ShapeImpl.h"
#include "mox/ContentType.h"
#include "mox/Status.h"
#include "moxx/DataBackend.h"
#include "moxx/EncodeTasks.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/Reports.h"
#include "moxx/ShapeIterator.h"
#include "moxx/ShapeUtils.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "shape/Shape.h"
#include "util/RecycledBlocks.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/math/RotationMatrix.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Triangulator.h"
#include "vm/DerivationContext.h"
#include "vm/RootShape.h"
#include "vm/ShapePlacement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <span>
#include <stdexcept>
#include <unordered_map>

// Interned names

namespace {

struct NameTable {
    std::mutex mutex;
    std::unordered_map<std::wstring, std::weak_ptr<const std::wstring>> entries;
};

// Frees a name, on any thread, and forgets it in the table that made it: the table lives as long
// as its names.
struct NameRelease {
    std::shared_ptr<NameTable> table;
    void operator()(const std::wstring* text) const {
        {
            std::lock_guard<std::mutex> lock(table->mutex);
            const auto it = table->entries.find(*text);
            // A new entry for the same text may have replaced this one meanwhile.
            if (it != table->entries.end() && it->second.expired())
                table->entries.erase(it);
        }
        delete text;
    }
};

} // namespace

InternedName internName(const std::wstring& text) {
    // One table per thread: each copy of a handle counts on its name's line, and the leaves that
    // threads prepare and fetch side by side would all count on the same few lines with one table.
    // Only this thread adds to its table; any thread may take a name out as its last handle goes.
    thread_local const std::shared_ptr<NameTable> table = std::make_shared<NameTable>();
    {
        std::lock_guard<std::mutex> lock(table->mutex);
        const auto it = table->entries.find(text);
        if (it != table->entries.end())
            if (InternedName existing = it->second.lock())
                return existing;
    }
    // Made outside the lock, which its deleter takes should the handle fail to be made.
    InternedName made(new std::wstring(text), NameRelease{table});
    std::lock_guard<std::mutex> lock(table->mutex);
    table->entries[text] = made;
    return made;
}

// Leaf names

namespace {

// Rule names kept per batch; past this many the list starts over.
constexpr std::size_t MAX_KEPT_RULE_NAMES = 64;

} // namespace

const std::wstring& textOf(const LeafName& name) {
    static const std::wstring empty;
    return name ? *name : empty;
}

const LeafName& LeafNames::initialShapeName(const std::wstring& text) {
    if (lastInitialShapeName == nullptr || textOf(*lastInitialShapeName) != text) {
        held.push_back(std::make_shared<const std::wstring>(text));
        lastInitialShapeName = &held.back();
    }
    return *lastInitialShapeName;
}

const LeafName& LeafNames::ruleName(const std::shared_ptr<LBC>& lbc, std::int32_t ruleIndex) {
    for (const Rule& rule : rules)
        if (rule.lbc == lbc && rule.index == ruleIndex)
            return *rule.name;
    held.push_back(
        std::make_shared<const std::wstring>(lbc ? ShapeUtilsValues::getRuleName(*lbc, ruleIndex) : std::wstring()));
    if (rules.size() == MAX_KEPT_RULE_NAMES)
        rules.clear();
    rules.push_back({lbc, ruleIndex, &held.back()});
    return held.back();
}

// Transformations

namespace {

util::Matrix<double> widen(const util::Matrix<float>& m) {
    util::Matrix<double> d;
    for (int i = 0; i < 16; ++i)
        d[i] = static_cast<double>(m[i]);
    return d;
}

util::Matrix<float> narrow(const util::Matrix<double>& values) {
    util::Matrix<float> m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(values[i]);
    return m;
}

// The deleter of a mesh shared out of a core geometry: instead of owning the mesh it holds one
// reference of the geometry, dropped with the mesh's last handle. A plain pointer, so that the
// handle's construction, which moves its deleter a few times, counts no references.
struct HoldsGeometry {
    CoreGeometry* geometry;
    void operator()(const util::Mesh*) const {
        if (geometry->release() == 0)
            delete geometry;
    }
};

// A handle of a mesh of geometry that keeps the geometry alive.
std::shared_ptr<util::Mesh> meshOfGeometry(util::Mesh* mesh, const CoreGeometryRef& geometry) {
    geometry->addRef();
    // One handle a leaf: its block is the thread's recycled one. Should that fail, the handle's
    // construction drops the reference again.
    return std::shared_ptr<util::Mesh>(mesh, HoldsGeometry{geometry.get()},
                                       util::recycledblocks::Allocator<util::Mesh>());
}

std::vector<double> toVector(const util::Matrix<double>& m) {
    return std::vector<double>(m.m, m.m + 16);
}

} // namespace

namespace {

bool isIdentity(const util::Matrix<double>& m) {
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0 : 0.0))
            return false;
    return true;
}

bool allFinite(const util::Matrix<double>& m) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

// a * b as Matrix::multiply gives it. With a the identity and b finite each sum starts at +0 and
// adds one product by 1 and three by 0: b's entry with a negative zero made positive.
void multiplyAfter(util::Matrix<double>& out, const util::Matrix<double>& a, bool aIdentity,
                   const util::Matrix<double>& b) {
    if (!aIdentity || !allFinite(b)) {
        util::Matrix<double>::multiply(out, a, b);
        return;
    }
    for (int i = 0; i < 16; ++i)
        out[i] = b[i] + 0.0;
}

// (pivot * S) in float, widened, times the widened geometry-to-scope matrix g.
util::Matrix<double> objectTransformation(util::Matrix<float> pivot, const Shape& shape,
                                          const util::Matrix<double>& g) {
    pivot *= shape.getScopeMatrix();
    util::Matrix<double> result;
    util::Matrix<double>::multiply(result, widen(pivot), g);
    return result;
}

} // namespace

util::Matrix<double> getObjectTransformation(const Shape& shape) {
    // The pivot matrix leaves out the rotation when all three angles are 0.
    const util::Matrix<float> pivot = Shape::makePivotMatrix(shape.pivotPosition, shape.pivotOrientation);
    util::Matrix<double> g;
    if (shape.geometry.get() != nullptr)
        g = widen(shape.geometry->getGeometryToScopeTrafo());
    return objectTransformation(pivot, shape, g);
}

util::Matrix<double> ObjectTransformations::of(const Shape& shape) {
    // Compared by their bits: equal inputs make the same matrix, NaNs included.
    const float inputs[6] = {shape.pivotPosition.x,    shape.pivotPosition.y,    shape.pivotPosition.z,
                             shape.pivotOrientation.x, shape.pivotOrientation.y, shape.pivotOrientation.z};
    if (!lastPivot || std::memcmp(lastPivot->inputs, inputs, sizeof inputs) != 0) {
        Pivot pivot;
        std::memcpy(pivot.inputs, inputs, sizeof inputs);
        pivot.matrix = Shape::makePivotMatrix(shape.pivotPosition, shape.pivotOrientation);
        lastPivot = pivot;
    }
    CoreGeometry* const geometry = shape.geometry.get();
    if (geometry == nullptr)
        return objectTransformation(lastPivot->matrix, shape, util::Matrix<double>());
    auto found = toScope.find(geometry);
    if (found == toScope.end()) {
        if (toScope.size() >= MAX_KEPT_GEOMETRIES)
            toScope.clear();
        found = toScope.try_emplace(geometry, shape.geometry, widen(geometry->getGeometryToScopeTrafo())).first;
    }
    return objectTransformation(lastPivot->matrix, shape, found->second.second);
}

const ObjectTransformations::Rotation& ObjectTransformations::originRotation(double x, double y, double z) {
    const double angles[3] = {x, y, z};
    if (!lastRotation || std::memcmp(lastRotation->angles, angles, sizeof angles) != 0) {
        Rotation rotation;
        std::memcpy(rotation.angles, angles, sizeof angles);
        util::createRotationMatrix(rotation.matrix, x, y, z);
        rotation.identity = isIdentity(rotation.matrix);
        lastRotation = rotation;
    }
    return *lastRotation;
}

void ObjectTransformations::leafTransformation(util::Matrix<double>& out, double x, double y, double z,
                                               const Shape& shape) {
    const Rotation& rotation = originRotation(x, y, z);
    multiplyAfter(out, rotation.matrix, rotation.identity, of(shape));
}

// Memory estimate

// The weights are fixed, not the records' real sizes: where a budget cuts files depends on them.
std::size_t EncodePreparatorImpl::getMeshWeight(const util::Mesh& m) {
    std::size_t bytes = 336 + m.name.capacity();
    bytes += 12 * (m.vertices.capacity() + m.normals.capacity());
    bytes += 24 * m.uvSets.capacity();
    for (const util::Mesh::UVSet& set : m.uvSets)
        bytes += 8 * set.capacity();
    bytes += 304 * (m.faces.capacity() + m.edges.capacity() + m.points.capacity());
    bytes += 144 * m.faces.size() + 96 * m.edges.size() + 48 * m.points.size();
    bytes += 16 * m.faceRangeMaterials.capacity();
    bytes += 4 * (m.faceRangeStarts.capacity() + m.holes.capacity());
    return bytes;
}

std::size_t EncodePreparatorImpl::Prototype::getUsedMemory() {
    if (usedMemory != static_cast<std::size_t>(-1))
        return usedMemory;
    std::size_t bytes = 0;
    for (const std::shared_ptr<util::Mesh>& mesh : meshes)
        bytes += getMeshWeight(*mesh);
    usedMemory = bytes;
    return usedMemory;
}

// The preparator

namespace {

// Storage kept for about as many buildings as a look-ahead window holds prepared at 15 workers.
constexpr std::size_t MAX_RECYCLED_LEAF_LISTS = 64;

} // namespace

EncodePreparatorImpl::EncodePreparatorImpl(bool dropUnmappedTextures, moxx::NamePreparator& namePreparator,
                                           moxx::NamePreparator::NamespaceInfoPtr meshNamespace,
                                           moxx::NamePreparator::NamespaceInfoPtr materialNamespace,
                                           const moxx::MaterialTransformer* materialTransformer)
    : dropUnmappedTextures(dropUnmappedTextures), materialTransformer(materialTransformer),
      namePreparator(namePreparator), materialNamespace(std::move(materialNamespace)),
      meshNamespace(std::move(meshNamespace)) {
    // Recycling never allocates, so that it cannot fail.
    recycledLeaves.reserve(MAX_RECYCLED_LEAF_LISTS);
    for (int a = 0; a < 3; ++a) {
        boundingBox.getMin()[a] = DBL_MAX;
        boundingBox.getMax()[a] = -DBL_MAX;
    }
}

EncodePreparatorImpl::~EncodePreparatorImpl() = default;

EncodePreparatorImpl::Instance& EncodePreparatorImpl::InstanceList::emplace_back() {
    if (count == blocks.size() * BLOCK)
        blocks.push_back(std::make_unique<Instance[]>(BLOCK));
    else if (count % BLOCK == 0)
        std::fill_n(blocks[count / BLOCK].get(), BLOCK, Instance());
    // A block's slots are fresh instances, made with it or reset when it is taken again.
    Instance& instance = blocks[count / BLOCK][count % BLOCK];
    ++count;
    return instance;
}

void EncodePreparatorImpl::InstanceList::release() noexcept {
    blocks.clear();
    count = 0;
}

void PreparedLeaf::ownBorrowedNames() noexcept {
    if (borrowedInitialShapeName != nullptr)
        initialShapeName = *borrowedInitialShapeName;
    if (borrowedRuleName != nullptr)
        ruleName = *borrowedRuleName;
    borrowedInitialShapeName = nullptr;
    borrowedRuleName = nullptr;
}

bool PreparedLeaf::isShared(std::size_t m) const {
    // The mask spares the handle's deleter lookup, a virtual call into a control block that is
    // cold by the time the leaf is packed.
    if (m < SHARED_MESH_BITS)
        return ((sharedMeshes >> m) & 1u) != 0;
    return std::get_deleter<HoldsGeometry>(meshes[m]) != nullptr;
}

void PreparedLeaf::reuse() noexcept {
    // Member by member: a fresh record moved in cost more than the lists it was to keep.
    uri.reset();
    std::fill(offset, offset + 3, 0.0);
    transformation = util::Matrix<double>();
    meshes.clear();
    sharedMeshes = 0;
    materials.clear();
    shapeMaterial.reset();
    initialShapeIndex = 0;
    shapeId = 0;
    initialShapeName.reset();
    ruleName.reset();
    borrowedInitialShapeName = nullptr;
    borrowedRuleName = nullptr;
    warnings.clear();
    packed = false;
    firstPacked = 0;
    packedCount = 0;
    materialList = 0;
    initialShapeNameId = 0;
    ruleNameId = 0;
    packedWeight = 0;
}

void EncodePreparatorImpl::prepareLeaf(const moxx::Shape& shape, CombinedMaterials& combined, LeafNames& names,
                                       ObjectTransformations& transformations, PreparedLeaf& leaf) const {
    const ShapeImpl& view = ShapeImpl::of(shape);
    const Shape& record = view.getCoreShape();
    const std::shared_ptr<DerivationContext>& context = view.getDerivationContextPtr();

    // As moxx::ShapeUtils::getRuleName reads it.
    leaf.borrowedRuleName = &names.ruleName(context->lbc, record.ruleIndex);
    transformations.leafTransformation(leaf.transformation, shape.initialShape_origin_ox(),
                                       shape.initialShape_origin_oy(), shape.initialShape_origin_oz(), record);
    leaf.offset[0] = shape.initialShape_origin_px();
    leaf.offset[1] = shape.initialShape_origin_py();
    leaf.offset[2] = shape.initialShape_origin_pz();

    // Only an asset's own geometry (registered with the converter) has a URI to instance by;
    // any other geometry would convert to one with an empty URI, so it is not converted here.
    // The shape's own handle unless the asset's replaces it: a copy would count a reference.
    const CoreGeometryRef* core = &record.geometry;
    CoreGeometryRef asset;
    if (const std::shared_ptr<moxx::Geometry> geometry = context->geometryConverter.find(record.geometry)) {
        asset = record.geometry;
        dynamic_cast<GeometryImpl&>(*geometry).getCoreGeometry(asset, &leaf.warnings);
        core = &asset;
        leaf.uri = geometry->getURI();
    }

    // Read from the view without making its material object, which nothing else here asks for.
    leaf.shapeMaterial = view.getMaterialValues();
    leaf.initialShapeIndex = static_cast<std::uint32_t>(context->initialShapeIndex);
    leaf.borrowedInitialShapeName = &names.initialShapeName(context->initialShapeName);
    leaf.shapeId = static_cast<std::uint32_t>(record.id);
    splitIntoRecord(leaf, *core, combined);
}

void EncodePreparatorImpl::add(mox::Cache* cache, const std::shared_ptr<moxx::Shape>& shape,
                               const mox::AttributeMap* attributes, const std::shared_ptr<moxx::Reports>& reports) {
    LeafNames names;
    ObjectTransformations transformations;
    PreparedLeaf leaf;
    prepareLeaf(*shape, combinedMaterials, names, transformations, leaf);
    leaf.ownBorrowedNames();
    addRecord(cache, leaf, attributes, reports);
}

HeldMesh::HeldMesh(const util::Mesh& mesh) : mesh(mesh), weight(EncodePreparatorImpl::getMeshWeight(mesh)) {}

HeldShape::HeldShape(const PackedMesh& mesh)
    : faces(mesh.getFaceCount()), kind(mesh.hasPoints() ? 3 : mesh.hasEdges() ? 2 : 1), empty(mesh.isEmpty()) {}

void HeldMeshes::reserveIds(std::size_t more) {
    // By doubling: reserving the exact count copied the whole list on every building.
    if (byId.capacity() - byId.size() < more || shapes.capacity() - shapes.size() < more) {
        const std::size_t capacity = std::max(byId.size() + more, 2 * byId.capacity());
        byId.reserve(capacity);
        shapes.reserve(capacity);
    }
}

void HeldMeshes::emplace_back(const util::Mesh& mesh) {
    reserveIds(1);
    own.emplace_back(mesh);
    byId.push_back(&own.back());
    shapes.emplace_back(own.back().mesh);
}

void HeldMeshes::adopt(std::deque<HeldMesh>&& batch, const std::vector<HeldShape>& batchShapes) {
    if (batch.empty())
        return;
    reserveIds(batch.size());
    batches.push_back(std::move(batch));
    std::size_t k = 0;
    for (HeldMesh& held : batches.back()) {
        byId.push_back(&held);
        if (k < batchShapes.size())
            shapes.push_back(batchShapes[k++]);
        else
            shapes.emplace_back(held.mesh);
    }
}

void HeldMeshes::clear() {
    byId.clear();
    shapes.clear();
    batches.clear();
    own.clear();
}

void HeldMeshes::freeBatchesOn(moxx::EncodeTasks& tasks) noexcept {
    // A few pieces per thread: the batches of one file are a few hundred buildings.
    constexpr std::size_t PIECES = 64;
    const std::size_t count = batches.size();
    const std::size_t pieces = std::min(count, PIECES);
    if (pieces < 2)
        return;
    byId.clear();
    try {
        tasks.run(pieces, [&](std::size_t p) {
            for (std::size_t i = count * p / pieces; i < count * (p + 1) / pieces; ++i)
                batches[i].clear();
        });
    } catch (...) {
        // the batches a piece did not free go with the list
    }
}

namespace {

// A material list by the addresses of its value sets, which the list itself keeps alive.
std::vector<const void*> materialListKey(std::span<const util::Material> list) {
    std::vector<const void*> key;
    key.reserve(2 * list.size());
    for (const util::Material& material : list) {
        key.push_back(&material.ownValues());
        key.push_back(&material.fallbackValues());
    }
    return key;
}

} // namespace

void EncodePreparatorImpl::packAhead(PreparedLeaves& prepared) const {
    // A transformer reads each leaf's meshes at its turn; an asset's geometry may become a
    // prototype there. Both keep their meshes.
    if (materialTransformer != nullptr)
        return;
    // As holdMeshes, with a place table of its own: the leaves' core geometries are released here,
    // and so is everything else a packed leaf owns, so that the request's thread frees nothing of it.
    PlaceMeshes place;
    std::unordered_map<std::wstring, std::uint32_t> nameIds;
    std::map<std::vector<const void*>, std::uint32_t> listIds;
    // The leaves of a batch repeat one initial shape name and take turns among a few rule names:
    // the last names met are compared by their objects (and the last one by its text) before one
    // is looked up again. The objects are the batch's LeafNames', held until the batch is made.
    struct Recent {
        const LeafName* name = nullptr;
        std::uint32_t id = NO_INDEX;
    };
    constexpr std::size_t RECENT_NAMES = 8;
    struct RecentNames {
        Recent entries[RECENT_NAMES];
        // Where the next name goes; the one before it is the last name met.
        std::size_t next = 0;
    };
    RecentNames recentNames[2];
    // The leaves of a building take turns among a few material lists: the last ones met are
    // compared before one is keyed and looked up.
    struct RecentList {
        std::vector<const void*> key;
        std::uint32_t id = NO_INDEX;
    };
    constexpr std::size_t RECENT_LISTS = 8;
    RecentList recentLists[RECENT_LISTS];
    std::size_t nextRecentList = 0;
    const auto textAt = [](const LeafName* name) -> const std::wstring& {
        return name != nullptr ? textOf(*name) : util::StringUtils::emptyWString();
    };
    const auto nameId = [&](RecentNames& recent, const LeafName* name) {
        for (std::size_t back = 1; back <= RECENT_NAMES; ++back) {
            const Recent& seen = recent.entries[(recent.next + RECENT_NAMES - back) % RECENT_NAMES];
            if (seen.id != NO_INDEX && seen.name == name)
                return seen.id;
        }
        const std::wstring& text = textAt(name);
        const Recent& last = recent.entries[(recent.next + RECENT_NAMES - 1) % RECENT_NAMES];
        std::uint32_t id = last.id;
        if (id == NO_INDEX || textAt(last.name) != text) {
            const auto [it, added] = nameIds.try_emplace(text, static_cast<std::uint32_t>(prepared.names.size()));
            if (added) {
                try {
                    prepared.names.push_back(internName(text));
                } catch (...) {
                    nameIds.erase(it);
                    throw;
                }
            }
            id = it->second;
        }
        Recent& slot = recent.entries[recent.next];
        recent.next = (recent.next + 1) % RECENT_NAMES;
        slot.name = name;
        slot.id = id;
        return id;
    };
    const auto sameAs = [](const RecentList& recent, std::span<const util::Material> list) {
        if (recent.id == NO_INDEX || recent.key.size() != 2 * list.size())
            return false;
        for (std::size_t m = 0; m < list.size(); ++m)
            if (recent.key[2 * m] != &list[m].ownValues() || recent.key[2 * m + 1] != &list[m].fallbackValues())
                return false;
        return true;
    };
    // The id of a recent list equal to list, else NO_INDEX.
    const auto recentListOf = [&](std::span<const util::Material> list) {
        for (const RecentList& recent : recentLists)
            if (sameAs(recent, list))
                return recent.id;
        return NO_INDEX;
    };
    for (PreparedLeaf& leaf : prepared.leaves) {
        if (leaf.uri)
            continue;
        place.enter(leaf);
        const auto first = static_cast<std::uint32_t>(prepared.packedIds.size());
        for (std::size_t m = 0; m < leaf.meshes.size(); ++m) {
            const util::Mesh& mesh = *leaf.meshes[m];
            const std::uint32_t id = place.idOf(leaf, m, static_cast<std::uint32_t>(prepared.packed.size()));
            if (id == prepared.packed.size()) {
                prepared.packed.emplace_back(mesh);
                prepared.packedShapes.emplace_back(prepared.packed.back().mesh);
            }
            prepared.packedIds.push_back(id);
        }
        const std::uint32_t initialShapeNameId = nameId(recentNames[0], leaf.borrowedInitialShapeName);
        const std::uint32_t ruleNameId = nameId(recentNames[1], leaf.borrowedRuleName);
        const std::span<const util::Material> materials(leaf.materials.data(), leaf.materials.size());
        std::uint32_t listId = recentListOf(materials);
        if (listId == NO_INDEX) {
            std::vector<const void*> key = materialListKey(materials);
            const auto [list, addedList] =
                listIds.try_emplace(key, static_cast<std::uint32_t>(prepared.materialLists.size()));
            if (addedList) {
                try {
                    prepared.materialLists.emplace_back();
                } catch (...) {
                    listIds.erase(list);
                    throw;
                }
                prepared.materialLists.back().assign(std::make_move_iterator(leaf.materials.begin()),
                                                     std::make_move_iterator(leaf.materials.end()));
            }
            // The list's value sets stay alive in its entry: the addresses stay its own.
            RecentList& recent = recentLists[nextRecentList];
            nextRecentList = (nextRecentList + 1) % RECENT_LISTS;
            recent.key = std::move(key);
            recent.id = list->second;
            listId = list->second;
        }
        // Nothing below can fail: the leaf is either packed whole or left as it was. Its uses of
        // the batch's meshes are counted here, as the batch's meshes are this batch's leaves' alone.
        leaf.firstPacked = first;
        leaf.packedCount = static_cast<std::uint32_t>(prepared.packedIds.size()) - first;
        leaf.packedWeight = 0;
        for (std::size_t k = first; k < prepared.packedIds.size(); ++k) {
            HeldMesh& held = prepared.packed[prepared.packedIds[k]];
            ++held.uses;
            leaf.packedWeight += held.weight;
        }
        leaf.initialShapeNameId = initialShapeNameId;
        leaf.ruleNameId = ruleNameId;
        leaf.materialList = listId;
        // Emptied, their storage kept for the record's next use (recycleLeaves).
        leaf.meshes.clear();
        leaf.sharedMeshes = 0;
        leaf.materials.clear();
        leaf.shapeMaterial.reset();
        leaf.borrowedInitialShapeName = nullptr;
        leaf.borrowedRuleName = nullptr;
        leaf.packed = true;
    }
}

std::vector<PreparedLeaf> EncodePreparatorImpl::takeRecycledLeaves() const {
    std::vector<PreparedLeaf> leaves;
    std::lock_guard<std::mutex> lock(recycledMutex);
    if (!recycledLeaves.empty()) {
        leaves = std::move(recycledLeaves.back());
        recycledLeaves.pop_back();
    }
    return leaves;
}

void EncodePreparatorImpl::recycleLeaves(std::vector<PreparedLeaf>& leaves) noexcept {
    // The records stay, their lists' storage kept for the next preparation, which empties them: a
    // packed record holds nothing else by now, another one lets its handles go here.
    for (PreparedLeaf& leaf : leaves)
        if (!leaf.packed)
            leaf.reuse();
    if (leaves.capacity() == 0)
        return;
    std::lock_guard<std::mutex> lock(recycledMutex);
    if (recycledLeaves.size() < MAX_RECYCLED_LEAF_LISTS && recycledLeaves.size() < recycledLeaves.capacity())
        recycledLeaves.push_back(std::move(leaves));
}

std::shared_ptr<moxx::EncodePreparator::PreparedLeaves>
EncodePreparatorImpl::prepareLeaves(moxx::LeafIterator& leaves) const {
    auto prepared = std::make_shared<PreparedLeaves>();
    // Recycled records are emptied and filled in place; those left over go.
    std::vector<PreparedLeaf>& records = prepared->leaves;
    records = takeRecycledLeaves();
    std::size_t count = 0;
    // Leaves of one building share their materials: each pair is combined once per building.
    CombinedMaterials combined;
    LeafNames names;
    ObjectTransformations transformations;
    try {
        while (const std::shared_ptr<moxx::Shape> leaf = leaves.getNext()) {
            if (count == records.size())
                records.emplace_back();
            else
                records[count].reuse();
            prepareLeaf(*leaf, combined, names, transformations, records[count]);
            ++count;
        }
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(count), records.end());
        // Packing here keeps it off the request's thread when preparation runs ahead.
        packAhead(*prepared);
    } catch (...) {
        // A leaf that failed is not kept.
        if (count < records.size())
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(count), records.end());
        prepared->failure = std::current_exception();
    }
    // The names go with this call: the leaves left unpacked take handles of theirs.
    for (PreparedLeaf& record : records)
        record.ownBorrowedNames();
    return prepared;
}

bool EncodePreparatorImpl::addPrepared(mox::Cache* cache, PreparedLeaves& leaves, const mox::AttributeMap* attributes,
                                       const std::shared_ptr<moxx::Reports>& reports) {
    const auto packedBase = static_cast<std::uint32_t>(heldMeshes.size());
    heldMeshes.adopt(std::move(leaves.packed), leaves.packedShapes);
    std::vector<std::uint32_t> batchIndices(leaves.names.size() + leaves.materialLists.size(), NO_INDEX);
    for (PreparedLeaf& leaf : leaves.leaves) {
        if (leaf.packed)
            addPackedRecord(leaf, leaves, batchIndices, packedBase, reportsIndex(reports));
        else
            addRecord(cache, leaf, attributes, reports);
    }
    const bool added = !leaves.leaves.empty();
    recycleLeaves(leaves.leaves);
    if (leaves.failure)
        std::rethrow_exception(leaves.failure);
    return added;
}

void EncodePreparatorImpl::addPackedRecord(const PreparedLeaf& record, PreparedLeaves& batch,
                                           std::vector<std::uint32_t>& batchIndices, std::uint32_t packedBase,
                                           std::uint32_t reports) {
    const auto nameOf = [&](std::uint32_t id) {
        std::uint32_t& index = batchIndices[id];
        if (index == NO_INDEX) {
            names.push_back(batch.names[id]);
            index = static_cast<std::uint32_t>(names.size() - 1);
        }
        return index;
    };
    const std::uint32_t initialShapeName = nameOf(record.initialShapeNameId);
    const std::uint32_t ruleName = nameOf(record.ruleNameId);
    std::uint32_t& materials = batchIndices[batch.names.size() + record.materialList];
    if (materials == NO_INDEX)
        materials = materialsIndex(std::move(batch.materialLists[record.materialList]));

    const std::uint32_t offset = offsetIndex(record.offset);
    Instance& instance = instances.emplace_back();
    instance.firstMesh = static_cast<std::uint32_t>(heldMeshIds.size());
    instance.meshCount = record.packedCount;
    for (std::uint32_t k = 0; k < record.packedCount; ++k)
        heldMeshIds.push_back(packedBase + batch.packedIds[record.firstPacked + k]);
    memoryOfNewPrototypes += record.packedWeight;
    memoryOfAllInstances += record.packedWeight;
    completeInstance(instance, record, offset, initialShapeName, ruleName, materials, reports);
}

std::uint32_t EncodePreparatorImpl::offsetIndex(const double offset[3]) {
    // Compared by their bits: the instance keeps the record's offset exactly.
    if (offsets.empty() || std::memcmp(offsets.back().data(), offset, sizeof(double[3])) != 0) {
        if (offsets.size() >= NO_INDEX)
            throw std::length_error("EncodePreparator : too many offsets");
        offsets.push_back({offset[0], offset[1], offset[2]});
    }
    return static_cast<std::uint32_t>(offsets.size() - 1);
}

void EncodePreparatorImpl::completeInstance(Instance& instance, const PreparedLeaf& record, std::uint32_t offset,
                                            std::uint32_t initialShapeName, std::uint32_t ruleName,
                                            std::uint32_t materials, std::uint32_t reports) {
    instance.initialShapeName = initialShapeName;
    instance.ruleName = ruleName;
    instance.initialShapeIndex = record.initialShapeIndex;
    instance.shapeId = record.shapeId;
    instance.offset = offset;
    instance.transformation = narrow(record.transformation);
    instance.materials = materials;
    instance.reports = reports;
    boundingBoxValid = false;
    if (!record.warnings.empty())
        moxx::LogWarning("%1%") % util::StringUtils::toUTF8(record.warnings);
}

void EncodePreparatorImpl::add(mox::Cache* cache, const moxx::InitialShape* initialShape,
                               std::size_t initialShapeIndex) {
    double offset[3] = {0.0, 0.0, 0.0};
    std::wstring warnings;
    std::unique_ptr<Shape> root = createRootShape(*initialShape, offset, warnings, nullptr);
    if (!warnings.empty())
        moxx::LogWarning("%1%") % util::StringUtils::toUTF8(warnings);
    const util::Matrix<double> transformation = getObjectTransformation(*root);
    // A default material without own values: every mesh keeps its own material.
    const MaterialImpl defaultMaterial;
    addInstance(cache, root->geometry, std::shared_ptr<moxx::URI>(), offset, transformation,
                defaultMaterial.getValues(), static_cast<std::uint32_t>(initialShapeIndex),
                initialShape->getName() != nullptr ? std::wstring(initialShape->getName()) : std::wstring(),
                initialShape->getAttributeMap(), getInitialShapePseudoShapeId(initialShapeIndex), L"<none>",
                std::shared_ptr<moxx::Reports>());
}

util::Material EncodePreparatorImpl::transformMaterial(util::Material m, const mox::AttributeMap* attributes,
                                                       const util::Mesh& mesh) const {
    if (materialTransformer != nullptr) {
        const std::shared_ptr<moxx::Material> prepared = std::make_shared<MaterialImpl>(m);
        moxx::MaterialBuilder builder;
        materialTransformer->transform(attributes, prepared, builder);
        const std::shared_ptr<moxx::Material> built = builder.createShared();
        if (const auto* builtImpl = dynamic_cast<const MaterialImpl*>(built.get()))
            m = m.applyValues(builtImpl->getValues().getOwnValues());
    }
    if (dropUnmappedTextures)
        m.removeUnmappedTextures(mesh);
    return m;
}

EncodePreparatorImpl::ComposedMaterial& EncodePreparatorImpl::composedEntry(CombinedMaterials& cache,
                                                                           const util::Material& shapeMaterial,
                                                                           const util::Material& meshMaterial) {
    const std::array<const void*, 3> key = {&meshMaterial.ownValues(), &meshMaterial.fallbackValues(),
                                            &shapeMaterial.ownValues()};
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    ComposedMaterial entry{meshMaterial.getOwnValues(), meshMaterial.getFallbackValues(), shapeMaterial.getOwnValues(),
                           meshMaterial.applyValues(shapeMaterial.getOwnValues()), {}};
    return cache.emplace(key, std::move(entry)).first->second;
}

namespace {

// What removeUnmappedTextures reads of a mesh: bit s for a texture set s with coordinates, bit 10
// for a mesh without faces.
std::uint32_t unmappedTexturesMask(const util::Mesh& mesh) {
    std::uint32_t mask = mesh.faces.empty() ? 1u << util::Mesh::UV_SET_COUNT : 0u;
    for (std::size_t s = 0; s < util::Mesh::UV_SET_COUNT && s < mesh.uvSets.size(); ++s)
        if (!mesh.uvSets[s].empty())
            mask |= 1u << s;
    return mask;
}

} // namespace

const util::Material& EncodePreparatorImpl::preparedMaterial(CombinedMaterials& cache,
                                                             const util::Material& shapeMaterial,
                                                             const util::Mesh& mesh) const {
    ComposedMaterial& entry = composedEntry(cache, shapeMaterial, mesh.material);
    if (!dropUnmappedTextures)
        return entry.composed;
    // Its ten texture lookups per mesh cost more than the rest of a leaf's materials.
    const std::uint32_t mask = unmappedTexturesMask(mesh);
    for (const auto& [known, material] : entry.withoutUnmapped)
        if (known == mask)
            return material;
    util::Material material = entry.composed;
    material.removeUnmappedTextures(mesh);
    return entry.withoutUnmapped.emplace_back(mask, std::move(material)).second;
}

std::uint32_t EncodePreparatorImpl::nameIndex(std::uint32_t& slot, const std::wstring& text) {
    if (slot == NO_INDEX || *names[slot] != text) {
        slot = static_cast<std::uint32_t>(names.size());
        names.push_back(internName(text));
    }
    return slot;
}

std::uint32_t EncodePreparatorImpl::reportsIndex(const std::shared_ptr<moxx::Reports>& reports) {
    // The leaves of one initial shape come with the same reports.
    if (reportsList.empty() || reportsList.back() != reports)
        reportsList.push_back(reports);
    return static_cast<std::uint32_t>(reportsList.size() - 1);
}

std::uint32_t EncodePreparatorImpl::materialsIndex(std::vector<util::Material> list) {
    const auto [it, added] =
        materialListIndices.try_emplace(materialListKey(list), static_cast<std::uint32_t>(materialLists.size()));
    if (added)
        materialLists.push_back(std::move(list));
    return it->second;
}

void EncodePreparatorImpl::PlaceMeshes::enter(const PreparedLeaf& leaf) {
    if (leaf.initialShapeIndex == initialShape && std::equal(leaf.offset, leaf.offset + 3, offset))
        return;
    clear();
    initialShape = leaf.initialShapeIndex;
    std::copy(leaf.offset, leaf.offset + 3, offset);
}

std::uint32_t EncodePreparatorImpl::PlaceMeshes::idOf(const PreparedLeaf& leaf, std::size_t m, std::uint32_t next) {
    // Only a mesh shared out of a core geometry can come again; a split part is the leaf's own.
    if (!leaf.isShared(m))
        return next;
    const std::shared_ptr<util::Mesh>& mesh = leaf.meshes[m];
    const auto [it, added] = ids.try_emplace(mesh.get(), next);
    if (added)
        holds.push_back(mesh);
    return it->second;
}

void EncodePreparatorImpl::PlaceMeshes::clear() {
    ids.clear();
    holds.clear();
    initialShape = NO_INDEX;
}

void EncodePreparatorImpl::holdMeshes(const PreparedLeaf& record) {
    placeMeshes.enter(record);
    for (std::size_t m = 0; m < record.meshes.size(); ++m) {
        const std::uint32_t id = placeMeshes.idOf(record, m, static_cast<std::uint32_t>(heldMeshes.size()));
        if (id == heldMeshes.size())
            heldMeshes.emplace_back(*record.meshes[m]);
        ++heldMeshes[id].uses;
        heldMeshIds.push_back(id);
    }
}

void EncodePreparatorImpl::splitIntoRecord(PreparedLeaf& record, const CoreGeometryRef& geometry,
                                           CombinedMaterials& combined) const {
    record.meshes.reserve(geometry->meshes.size());
    for (const std::unique_ptr<util::Mesh>& mesh : geometry->meshes) {
        if (mesh->faceRangeMaterials.empty()) {
            // Shared, not copied: the preparator only reads its meshes, and the handle keeps the
            // core geometry alive.
            std::shared_ptr<util::Mesh> shared = meshOfGeometry(mesh.get(), geometry);
            if (record.meshes.size() < PreparedLeaf::SHARED_MESH_BITS)
                record.sharedMeshes |= std::uint64_t{1} << record.meshes.size();
            record.meshes.push_back(std::move(shared));
            continue;
        }
        std::vector<std::unique_ptr<util::Mesh>> parts;
        mesh->splitByMaterial(parts);
        for (std::unique_ptr<util::Mesh>& part : parts)
            record.meshes.push_back(std::move(part));
    }
    // A transformer is the encoder's own code: it runs at the shape's turn (addRecord).
    if (materialTransformer != nullptr)
        return;
    record.materials.reserve(record.meshes.size());
    for (const std::shared_ptr<util::Mesh>& mesh : record.meshes)
        record.materials.push_back(preparedMaterial(combined, *record.shapeMaterial, *mesh));
}

void EncodePreparatorImpl::addInstance(mox::Cache* cache, const CoreGeometryRef& geometry,
                                       const std::shared_ptr<moxx::URI>& uri, const double offset[3],
                                       const util::Matrix<double>& transformation, const util::Material& shapeMaterial,
                                       std::uint32_t initialShapeIndex, const std::wstring& initialShapeName,
                                       const mox::AttributeMap* attributes, std::uint32_t shapeId,
                                       const std::wstring& ruleName, const std::shared_ptr<moxx::Reports>& reports) {
    PreparedLeaf record;
    record.uri = uri;
    std::copy(offset, offset + 3, record.offset);
    record.transformation = transformation;
    record.shapeMaterial = shapeMaterial;
    record.initialShapeIndex = initialShapeIndex;
    record.initialShapeName = std::make_shared<const std::wstring>(initialShapeName);
    record.shapeId = shapeId;
    record.ruleName = std::make_shared<const std::wstring>(ruleName);
    splitIntoRecord(record, geometry, combinedMaterials);
    addRecord(cache, record, attributes, reports);
}

void EncodePreparatorImpl::addRecord(mox::Cache* cache, PreparedLeaf& record, const mox::AttributeMap* attributes,
                                     const std::shared_ptr<moxx::Reports>& reports) {
    if (materialTransformer != nullptr) {
        record.materials.clear();
        for (const std::shared_ptr<util::Mesh>& mesh : record.meshes)
            record.materials.push_back(transformMaterial(
                combinedMaterial(combinedMaterials, *record.shapeMaterial, mesh->material), attributes, *mesh));
    }
    // Geometry made by rules has no cached asset behind it and is never instanced.
    std::shared_ptr<moxx::URI> key = record.uri;
    if (!key || !key->isValid() || cache == nullptr || !moxx::DataBackend::isCached(cache, mox::CT_GEOMETRY, key))
        key.reset();

    const std::uint32_t offset = offsetIndex(record.offset);
    Instance& instance = instances.emplace_back();
    if (key) {
        auto [it, added] = prototypes.try_emplace(key->getWideString());
        if (added) {
            it->second = std::make_shared<Prototype>();
            it->second->uri = key;
            it->second->meshes.assign(std::make_move_iterator(record.meshes.begin()),
                                      std::make_move_iterator(record.meshes.end()));
            memoryOfNewPrototypes += it->second->getUsedMemory();
        }
        instance.prototype = it->second.get();
        memoryOfAllInstances += instance.prototype->getUsedMemory();
        instance.wideTransformation = static_cast<std::uint32_t>(wideTransformations.size());
        wideTransformations.push_back(record.transformation);
    } else {
        instance.firstMesh = static_cast<std::uint32_t>(heldMeshIds.size());
        instance.meshCount = static_cast<std::uint32_t>(record.meshes.size());
        holdMeshes(record);
        std::size_t weight = 0;
        for (std::uint32_t j = 0; j < instance.meshCount; ++j)
            weight += getHeldMesh(instance, j).weight;
        memoryOfNewPrototypes += weight;
        memoryOfAllInstances += weight;
    }
    // In this order: each index may add to its table.
    const std::uint32_t initialShapeName = nameIndex(lastInitialShapeName, textOf(record.initialShapeName));
    const std::uint32_t ruleName = nameIndex(lastRuleName, textOf(record.ruleName));
    const std::uint32_t materials = materialsIndex(
        {std::make_move_iterator(record.materials.begin()), std::make_move_iterator(record.materials.end())});
    completeInstance(instance, record, offset, initialShapeName, ruleName, materials, reportsIndex(reports));
}

const std::shared_ptr<moxx::Material>& EncodePreparatorImpl::getOrCreateMaterial(const util::Material& material) {
    const auto found = materials.find(material.getOwnValues());
    if (found != materials.end())
        return found->second;
    util::Material copy = material;
    const std::uint64_t nameKey = util::getCoreShaderKeyIndices(copy.ownValues()).name;
    const std::wstring* current = copy.findString(nameKey);
    const std::wstring name = current != nullptr ? *current : std::wstring();
    std::wstring prepared = name;
    namePreparator.legalize(prepared, moxx::NamePreparator::ENTITY_MATERIAL);
    namePreparator.uniquify(prepared, moxx::NamePreparator::ENTITY_MATERIAL, materialNamespace);
    if (prepared != name)
        copy.setString(nameKey, prepared);
    return materials.emplace(material.getOwnValues(), std::make_shared<MaterialImpl>(copy)).first->second;
}

void EncodePreparatorImpl::prepareMeshName(util::Mesh& mesh) {
    const std::wstring name = util::StringUtils::fromUTF8(mesh.name);
    std::wstring prepared = name;
    namePreparator.legalize(prepared, moxx::NamePreparator::ENTITY_MESH);
    namePreparator.uniquify(prepared, moxx::NamePreparator::ENTITY_MESH, meshNamespace);
    if (prepared != name)
        mesh.name = util::StringUtils::toUTF8(prepared);
}

util::Triangulator& EncodePreparatorImpl::getTriangulator() {
    if (!triangulator)
        triangulator = std::make_unique<util::Triangulator>();
    return *triangulator;
}

void EncodePreparatorImpl::computeBoundingBox(moxx::BoundingBox& box) {
    if (!boundingBoxValid) {
        double minimum[3] = {DBL_MAX, DBL_MAX, DBL_MAX};
        double maximum[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
        const auto include = [&](const Instance& instance, const util::AABB<float>& b) {
            const std::array<double, 3>& offset = offsetOf(instance);
            for (int a = 0; a < 3; ++a) {
                if (b.min[a] > b.max[a])
                    continue;
                minimum[a] = std::min(minimum[a], static_cast<double>(b.min[a]) + offset[a]);
                maximum[a] = std::max(maximum[a], static_cast<double>(b.max[a]) + offset[a]);
            }
        };
        for (const Instance& instance : instances) {
            const util::Matrix<float>& m = instance.transformation;
            if (instance.prototype != nullptr)
                for (const std::shared_ptr<util::Mesh>& mesh : instance.prototype->meshes)
                    include(instance, mesh->getTransformedBoundingBox(m));
            else
                for (std::uint32_t j = 0; j < instance.meshCount; ++j)
                    include(instance, getHeldMesh(instance, j).mesh.getTransformedBoundingBox(m));
        }
        for (int a = 0; a < 3; ++a) {
            boundingBox.getMin()[a] = minimum[a];
            boundingBox.getMax()[a] = maximum[a];
        }
        boundingBoxValid = true;
    }
    for (int a = 0; a < 3; ++a) {
        box.getMin()[a] = boundingBox.getMin()[a];
        box.getMax()[a] = boundingBox.getMax()[a];
    }
}

std::size_t EncodePreparatorImpl::getMemoryEstimate(bool countEveryInstance) const {
    return countEveryInstance ? memoryOfAllInstances : memoryOfNewPrototypes;
}

void EncodePreparatorImpl::dropHeldMeshes() {
    heldMeshes.clear();
    heldMeshIds.clear();
    placeMeshes.clear();
    passMeshes.clear();
}

void EncodePreparatorImpl::dropInstances() {
    instances.recycle();
    wideTransformations.clear();
    offsets.clear();
    dropHeldMeshes();
    names.clear();
    reportsList.clear();
    materialLists.clear();
    materialListIndices.clear();
    lastInitialShapeName = NO_INDEX;
    lastRuleName = NO_INDEX;
}

void EncodePreparatorImpl::freeInstances() {
    DroppedInstances dropped;
    if (fetchedBefore)
        instances.recycle();
    else
        instances.release();
    dropped.wideTransformations.swap(wideTransformations);
    dropped.offsets.swap(offsets);
    std::swap(dropped.heldMeshes, heldMeshes);
    dropped.heldMeshIds.swap(heldMeshIds);
    std::swap(dropped.placeMeshes, placeMeshes);
    dropped.passMeshes.swap(passMeshes);
    dropped.names.swap(names);
    dropped.reportsList.swap(reportsList);
    dropped.materialLists.swap(materialLists);
    dropped.materialListIndices.swap(materialListIndices);
    lastInitialShapeName = NO_INDEX;
    lastRuleName = NO_INDEX;
    // The held meshes are most of it, packed on the workers that prepared their leaves: freed on
    // the request's threads side by side, while this thread would free them alone with the
    // workers idle.
    if (tasks != nullptr && tasks->runsOnWorkers())
        dropped.heldMeshes.freeBatchesOn(*tasks);
}

void EncodePreparatorImpl::clear() {
    dropInstances();
    memoryOfNewPrototypes = 0;
    memoryOfAllInstances = 0;
    boundingBoxValid = false;
}

void EncodePreparatorImpl::fetchFinalizedInstances(std::vector<FinalizedInstance>& out, const PreparationFlags& flags,
                                                   mox::SimpleOutputCallbacks* callbacks) {
    if (flags.createTextureAtlases() || flags.cutoutTextures()) {
        const TexturePassResult pass = runTexturePass(flags, callbacks);
        fetchWithTexturePass(out, flags, callbacks, &pass);
        return;
    }
    fetchWithTexturePass(out, flags, callbacks, nullptr);
}

const std::shared_ptr<util::Mesh>& EncodePreparatorImpl::unpackedForPass(std::uint32_t heldId) {
    if (passMeshes.size() < heldMeshes.size())
        passMeshes.resize(heldMeshes.size());
    std::shared_ptr<util::Mesh>& mesh = passMeshes[heldId];
    if (!mesh)
        mesh = heldMeshes[heldId].mesh.unpack();
    return mesh;
}

TexturePassResult EncodePreparatorImpl::runTexturePass(const PreparationFlags& flags,
                                                       mox::SimpleOutputCallbacks* callbacks) {
    // The builder keeps the settings of the first fetch that asked for it.
    if (!atlasBuilder)
        atlasBuilder = std::make_unique<util::TextureAtlasBuilder>(makeAtlasSettings(flags));
    // Global mesh indices run over the instances that grouping sees, in its order.
    std::vector<std::shared_ptr<util::Mesh>> meshes;
    // In the clearing's entries, which outlive the pass.
    std::vector<const util::Material*> cleared;
    NonColorSlotClearing clearing;
    for (const Instance& instance : instances) {
        if (flags.instancing() && instance.prototype != nullptr)
            continue;
        const std::vector<util::Material>& materialList = getMaterials(instance);
        for (std::size_t j = 0; j < meshCountOf(instance); ++j) {
            if (instance.prototype != nullptr)
                meshes.push_back(instance.prototype->meshes[j]);
            else
                meshes.push_back(unpackedForPass(heldMeshIds[instance.firstMesh + j]));
            cleared.push_back(&clearing.cleared(materialList[j]));
        }
    }
    TexturePassResult pass;
    atlasBuilder->buildAtlases(meshes, cleared, pass, callbacks, flags.createTextureAtlases(), flags.forceAtlasing(),
                               flags.maxTexSize());
    return pass;
}

void EncodePreparatorImpl::fetchWithTexturePass(std::vector<FinalizedInstance>& out, const PreparationFlags& flags,
                                                mox::SimpleOutputCallbacks*, const TexturePassResult* pass) {
    // The instances go on every way out, as a failed fetch has taken them.
    struct Drop {
        EncodePreparatorImpl& preparator;
        ~Drop() {
            preparator.dropInstances();
            preparator.fetchedBefore = true;
        }
    } drop{*this};
    const double* flagOffset = flags.offset();
    auto meshPropertiesOf = [&](const moxx::Geometry& geometry, std::vector<std::uint32_t>& properties) {
        if (!flags.determineMeshProperties())
            return;
        for (const std::shared_ptr<moxx::Mesh>& mesh : geometry.getMeshes()) {
            const auto it = meshProperties.find(mesh.get());
            properties.push_back(it == meshProperties.end() ? 0u : it->second.second);
        }
    };

    std::vector<const Instance*> rest;
    rest.reserve(instances.size());
    if (flags.instancing()) {
        std::map<const Prototype*, std::int32_t> prototypeIndices;
        for (const Instance& instance : instances) {
            if (instance.prototype == nullptr) {
                rest.push_back(&instance);
                continue;
            }
            Prototype& prototype = *instance.prototype;
            const std::shared_ptr<moxx::Geometry> geometry = getPrototypeGeometry(prototype, flags);
            std::vector<util::Material> kept = getMaterials(instance);
            for (auto it = prototype.droppedMeshes.rbegin(); it != prototype.droppedMeshes.rend(); ++it)
                if (*it < kept.size())
                    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(*it));
            if (!geometry)
                continue;
            FinalizedInstance record;
            FinalizedInstanceBase& base = record.getBase();
            base.geometry = geometry;
            for (const util::Material& material : kept)
                base.materials.push_back(getOrCreateMaterial(material));
            base.transformation = toVector(wideTransformations[instance.wideTransformation]);
            for (int a = 0; a < 3; ++a)
                base.transformation[12 + a] += offsetOf(instance)[a] + flagOffset[a];
            base.shapeName = getName(instance.ruleName);
            base.initialShapeName = getName(instance.initialShapeName);
            base.shapeId = instance.shapeId;
            base.initialShapeIndex = instance.initialShapeIndex;
            const std::int32_t next = static_cast<std::int32_t>(prototypeIndices.size());
            base.prototypeIndex = prototypeIndices.try_emplace(&prototype, next).first->second;
            meshPropertiesOf(*geometry, base.meshProperties);
            base.reports = getReports(instance.reports);
            out.push_back(std::move(record));
        }
    } else {
        for (const Instance& instance : instances)
            rest.push_back(&instance);
    }

    if (!rest.empty()) {
        std::vector<PreparedGeometry> prepared = prepareGeometry(rest, flags, pass);
        // Reserved by what merging made, far fewer records than there were instances.
        out.reserve(out.size() + prepared.size());
        // Each result's handles move into its record: the names are shared by every thread's leaves.
        for (PreparedGeometry& result : prepared) {
            FinalizedInstance record;
            FinalizedInstanceBase& base = record.getBase();
            base.geometry = std::move(result.geometry);
            base.transformation = IDENTITY;
            for (const std::shared_ptr<moxx::Mesh>& mesh : base.geometry->getMeshes())
                base.materials.push_back(mesh->getMaterials().empty() ? std::shared_ptr<moxx::Material>()
                                                                      : mesh->getMaterials().front());
            if (result.initialShapeName && !result.initialShapeName->empty())
                base.initialShapeName = std::move(result.initialShapeName);
            if (result.shapeName && !result.shapeName->empty())
                base.shapeName = std::move(result.shapeName);
            base.initialShapeIndex = static_cast<std::uint32_t>(result.initialShapeIndex);
            base.shapeId = static_cast<std::uint32_t>(result.shapeId);
            base.prototypeIndex = FinalizedInstance::NO_PROTOTYPE_INDEX;
            meshPropertiesOf(*base.geometry, base.meshProperties);
            base.reports = std::move(result.reports);
            out.push_back(std::move(record));
        }
    }

    boundingBoxValid = false;
    memoryOfNewPrototypes = 0;
    memoryOfAllInstances = 0;
}
