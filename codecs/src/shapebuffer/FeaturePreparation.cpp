/*
 * Prepares an initial shape as far as it can be taken ahead of its turn. prepare works out the
 * leaves and, for a flagged shape with self-contained leaves, adds and fetches them in a pooled
 * preparator. makeRecords then builds the records when no material needs a texture. Failures after
 * the leaves are worked out are stored in the feature instead of thrown. The pool is the only
 * state that calls change, and a mutex guards it.
 */
#include "shapebuffer/FeaturePreparation.h"

#include "moxx/Material.h"
#include "moxx/NamePreparator.h"
#include "moxx/Texture.h"
#include "shapebuffer/JPEGEncoderCache.h"

#include <stdexcept>
#include <utility>

namespace shapebuffer {

// The encoder's configuration of its preparator, with names of its own.
struct FeaturePreparation::OwnPreparator {
    explicit OwnPreparator(const std::wstring& delimiter) : names(L"_", L"_") {
        names.setDelimiter(delimiter);
        const moxx::NamePreparator::NamespaceInfoPtr materials = names.newNamespace();
        const moxx::NamePreparator::NamespaceInfoPtr meshes = names.newNamespace();
        preparator = moxx::EncodePreparator::create(true, names, meshes, materials, nullptr);
    }
    // Borrowed by the preparator, so declared (and destroyed) before it.
    moxx::DefaultNamePreparator names;
    std::shared_ptr<moxx::EncodePreparator> preparator;
};

FeaturePreparation::FeaturePreparation(std::shared_ptr<const moxx::EncodePreparator> preparator,
                                       moxx::EncodePreparator::PreparationFlags flags, std::vector<bool> fetchAhead,
                                       std::wstring nameDelimiter, BuildSettings settings)
    : preparator(std::move(preparator)), flags(std::move(flags)), fetchAhead(std::move(fetchAhead)),
      nameDelimiter(std::move(nameDelimiter)), settings(settings) {}

// Defined here because destroying the pool needs the complete OwnPreparator, which the header only
// declares.
FeaturePreparation::~FeaturePreparation() = default;

// The lock covers the pool alone; a new preparator is built after it is released, so a slow
// construction holds up no other thread.
std::unique_ptr<FeaturePreparation::OwnPreparator> FeaturePreparation::borrow() const {
    {
        const std::lock_guard<std::mutex> lock(poolMutex);
        if (!pool.empty()) {
            std::unique_ptr<OwnPreparator> own = std::move(pool.back());
            pool.pop_back();
            return own;
        }
    }
    return std::make_unique<OwnPreparator>(nameDelimiter);
}

void FeaturePreparation::giveBack(std::unique_ptr<OwnPreparator> own) const {
    const std::lock_guard<std::mutex> lock(poolMutex);
    pool.push_back(std::move(own));
}

namespace {

// For records whose materials hold no valid texture, which never ask for one.
class NoTextures final : public TextureEncoderCache {
public:
    const EncodedTexture& get(const std::shared_ptr<moxx::Texture>&) override {
        throw std::logic_error("a texture in a record made ahead");
    }
};

// Tests the same conditions under which buildMaterialBlocks asks the cache for a texture. The two
// must stay alike, or NoTextures throws and the multipatch record ends as a failure.
bool hasTexture(const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances) {
    for (const auto& instance : instances)
        for (const auto& material : instance.getMaterials())
            if (material && !material->diffuseMap().empty() && material->diffuseMap()[0] &&
                material->diffuseMap()[0]->isValid())
                return true;
    return false;
}

} // namespace

// With a texture the feature is left as it is, instances included. Otherwise it ends up either
// empty or with three records, in the order multipatch, polylines, points.
void FeaturePreparation::makeRecords(PreparedFeature& feature) const {
    // The encoder's texture cache is used at the turn only.
    if (hasTexture(feature.instances))
        return;
    Geometries geometries;
    MaterialLists materials;
    for (const auto& instance : feature.instances) {
        geometries.push_back(instance.getGeometry());
        materials.push_back(instance.getMaterials());
    }
    feature.empty = geometries.empty();
    if (!feature.empty) {
        NoTextures textures;
        // Each record catches its own failure, so one that throws does not keep the others from
        // being made. The reference is used only before the next emplace_back, which may move the
        // records.
        const auto make = [&](auto build) {
            PreparedRecord& record = feature.records.emplace_back();
            try {
                record.output = build();
            } catch (...) {
                record.failure = std::current_exception();
            }
        };
        make([&] { return buildMultiPatch(geometries, materials, textures, settings); });
        make([&] { return buildPolylines(geometries, settings); });
        make([&] { return buildPoints(geometries, settings); });
    }
    // Freed here rather than at the turn.
    feature.instances.clear();
}

std::shared_ptr<void> FeaturePreparation::prepare(moxx::LeafIterator& leaves, std::size_t initialShapeIndex) const {
    auto feature = std::make_shared<PreparedFeature>();
    // An index past the end of fetchAhead counts as not flagged.
    if (initialShapeIndex >= fetchAhead.size() || !fetchAhead[initialShapeIndex]) {
        feature->leaves = preparator->prepareLeaves(leaves);
        return feature;
    }
    // Prepared by the preparator that adds them, which keeps the storage of the leaves it took for
    // the next shape's.
    std::unique_ptr<OwnPreparator> own = borrow();
    feature->leaves = own->preparator->prepareLeaves(leaves);
    // Nothing has been added to the preparator yet, so it can go straight back to the pool.
    if (!moxx::EncodePreparator::isSelfContained(*feature->leaves)) {
        giveBack(std::move(own));
        return feature;
    }
    // Starts after the leaves are worked out, so it covers adding, fetching and record making.
    moxx::LogCapture capture;
    try {
        own->preparator->addPrepared(nullptr, *feature->leaves, nullptr, nullptr);
        feature->leaves.reset();
        own->preparator->fetchFinalizedInstances(feature->instances, flags, nullptr);
    } catch (...) {
        feature->failure = std::current_exception();
        // Drops whatever was fetched before the failure, so a failed feature carries no partial
        // result.
        feature->instances.clear();
    }
    feature->leaves.reset();
    // A failed add leaves instances behind: the preparator is not used again.
    if (!feature->failure) {
        // Returned before the records are made, so another thread can use the preparator
        // meanwhile.
        giveBack(std::move(own));
        makeRecords(*feature);
    }
    feature->messages = capture.take();
    return feature;
}

} // namespace shapebuffer
