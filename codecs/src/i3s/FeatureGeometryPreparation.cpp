/*
 * Carries one shape from its leaves to a packed, frozen block without touching state that depends
 * on the order of shapes. Each call of prepare borrows a set of names from a shared pool, or makes
 * one, and returns it at the end, so calls running at once never share names. Failures while
 * adding or fetching are stored in the result beside the messages logged up to then, not thrown. A
 * null result means nothing was prepared; a result that still has its leaves was only prepared
 * that far.
 */
#include "i3s/FeatureGeometryPreparation.h"

#include "i3s/FeaturePacking.h"
#include "i3s/GeometryArena.h"

#include "moxx/LogCapture.h"
#include "moxx/NamePreparator.h"

#include <utility>

namespace i3s {

// The encoder's name preparator configuration; each shape draws namespaces of its own, as a
// node content does, so that no name depends on the shapes before.
struct FeatureGeometryPreparation::OwnNames {
    explicit OwnNames(const std::wstring& delimiter) : names(L"_", L"_") { names.setDelimiter(delimiter); }
    moxx::DefaultNamePreparator names;
};

FeatureGeometryPreparation::FeatureGeometryPreparation(std::shared_ptr<const moxx::EncodePreparator> leafPreparator,
                                                       moxx::EncodePreparator::PreparationFlags flags,
                                                       std::vector<std::weak_ptr<GeometryArena>> arenas,
                                                       std::wstring nameDelimiter)
    : leafPreparator(std::move(leafPreparator)), flags(std::move(flags)), arenas(std::move(arenas)),
      nameDelimiter(std::move(nameDelimiter)) {}

// Defined here because destroying the pool needs the complete OwnNames, which the header only
// declares.
FeatureGeometryPreparation::~FeatureGeometryPreparation() = default;

std::unique_ptr<FeatureGeometryPreparation::OwnNames> FeatureGeometryPreparation::borrow() const {
    {
        // The lock covers the pool alone and ends with this scope, so a new set of names is built
        // without holding up other workers.
        const std::lock_guard<std::mutex> lock(poolMutex);
        if (!pool.empty()) {
            std::unique_ptr<OwnNames> own = std::move(pool.back());
            pool.pop_back();
            return own;
        }
    }
    return std::make_unique<OwnNames>(nameDelimiter);
}

void FeatureGeometryPreparation::giveBack(std::unique_ptr<OwnNames> own) const {
    const std::lock_guard<std::mutex> lock(poolMutex);
    pool.push_back(std::move(own));
}

std::shared_ptr<void> FeatureGeometryPreparation::prepare(moxx::LeafIterator& leaves,
                                                          std::size_t initialShapeIndex) const {
    if (initialShapeIndex >= arenas.size())
        return nullptr;
    // Locking keeps the arena alive for the whole call; an expired one means the layer's tree is
    // already gone.
    const std::shared_ptr<GeometryArena> arena = arenas[initialShapeIndex].lock();
    if (!arena)
        return nullptr;
    auto feature = std::make_shared<PreparedFeatureGeometry>();
    feature->leaves = leafPreparator->prepareLeaves(leaves);
    if (!moxx::EncodePreparator::isSelfContained(*feature->leaves))
        return feature;
    // The scope below ends before giveBack, so the namespaces and the preparator are destroyed
    // before another thread can borrow these names.
    std::unique_ptr<OwnNames> own = borrow();
    {
        // Drawn in the content's order: materials first, then meshes.
        const moxx::NamePreparator::NamespaceInfoPtr materials = own->names.newNamespace();
        const moxx::NamePreparator::NamespaceInfoPtr meshes = own->names.newNamespace();
        const std::shared_ptr<moxx::EncodePreparator> preparator =
            moxx::EncodePreparator::create(true, own->names, meshes, materials, nullptr);
        moxx::LogCapture capture;
        try {
            preparator->addPrepared(nullptr, *feature->leaves, nullptr, nullptr);
        } catch (...) {
            feature->addFailure = std::current_exception();
        }
        // The leaves go whether or not adding failed, and taking the messages here keeps those of
        // the fetch in a run of their own.
        feature->leaves.reset();
        feature->addMessages = capture.take();
        // Emptiness is judged only after a successful add, so a failure is never recorded as an
        // empty feature.
        feature->empty = !feature->addFailure && preparator->getMemoryEstimate(false) == 0;
        if (!feature->addFailure && !feature->empty) {
            try {
                preparator->computeBoundingBox(feature->box);
                std::vector<moxx::EncodePreparator::FinalizedInstance> instances;
                preparator->fetchFinalizedInstances(instances, flags, nullptr);
                feature->block = std::make_shared<GeometryBlock>();
                // The target refers to the feature's own fields, so packing fills them in place. A
                // mesh that fails to convert ends up in conversionFailure and does not reach the
                // catch below.
                const PackingTarget target{*feature->block, feature->geometryEstimate, feature->textures,
                                           feature->conversionFailure};
                feature->instances = packInstances(instances, target, feature->candidates);
                feature->block->measure();
                feature->block->freezeLists(arena);
            } catch (...) {
                feature->fetchFailure = std::current_exception();
                // A failed fetch leaves no half-filled block or records behind.
                feature->block.reset();
                feature->instances.clear();
            }
            feature->fetchMessages = capture.take();
        }
    }
    giveBack(std::move(own));
    return feature;
}

} // namespace i3s
