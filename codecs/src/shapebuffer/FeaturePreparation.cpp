#include "shapebuffer/FeaturePreparation.h"

#include "moxx/NamePreparator.h"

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
                                       std::wstring nameDelimiter)
    : preparator(std::move(preparator)), flags(std::move(flags)), fetchAhead(std::move(fetchAhead)),
      nameDelimiter(std::move(nameDelimiter)) {}

FeaturePreparation::~FeaturePreparation() = default;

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

std::shared_ptr<void> FeaturePreparation::prepare(moxx::LeafIterator& leaves, std::size_t initialShapeIndex) const {
    auto feature = std::make_shared<PreparedFeature>();
    feature->leaves = preparator->prepareLeaves(leaves);
    if (initialShapeIndex >= fetchAhead.size() || !fetchAhead[initialShapeIndex] ||
        !moxx::EncodePreparator::isSelfContained(*feature->leaves))
        return feature;
    std::unique_ptr<OwnPreparator> own = borrow();
    {
        moxx::LogCapture capture;
        try {
            own->preparator->addPrepared(nullptr, *feature->leaves, nullptr, nullptr);
            feature->leaves.reset();
            own->preparator->fetchFinalizedInstances(feature->instances, flags, nullptr);
        } catch (...) {
            feature->failure = std::current_exception();
            feature->instances.clear();
        }
        feature->messages = capture.take();
    }
    feature->leaves.reset();
    // A failed add leaves instances behind: the preparator is not used again.
    if (!feature->failure)
        giveBack(std::move(own));
    return feature;
}

} // namespace shapebuffer
