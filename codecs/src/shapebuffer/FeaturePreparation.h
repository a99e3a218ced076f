#pragma once

#include "moxx/EncodePreparator.h"
#include "moxx/LogCapture.h"
#include "moxx/ShapePreparation.h"
#include "shapebuffer/RecordBuilders.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace shapebuffer {

// One record made ahead, or the failure that making it met.
struct PreparedRecord {
    RecordOutput output;
    std::exception_ptr failure;
};

// What the worker that derived an initial shape made of it for its feature: either its leaves,
// to be added at the turn, or the feature fetched already, with the messages logged while adding,
// fetching and making it and the failure that ended it. Without a texture the feature's records
// are made there too (multipatch, polylines, points) and the fetched instances freed.
struct PreparedFeature {
    std::shared_ptr<moxx::EncodePreparator::PreparedLeaves> leaves;
    std::vector<moxx::EncodePreparator::FinalizedInstance> instances;
    std::vector<moxx::LogCapture::Message> messages;
    std::exception_ptr failure;
    bool empty = false;
    std::vector<PreparedRecord> records;
};

// Works out each initial shape's leaves through the encoder's preparator; for a shape whose
// feature is fetched alone (fetchAhead) and whose leaves are self-contained, it also adds them to a
// preparator of its own and fetches the records there, so that the merging and finalisation run on
// the worker, not at the turn.
class FeaturePreparation final : public moxx::ShapePreparation {
public:
    FeaturePreparation(std::shared_ptr<const moxx::EncodePreparator> preparator,
                       moxx::EncodePreparator::PreparationFlags flags, std::vector<bool> fetchAhead,
                       std::wstring nameDelimiter, BuildSettings settings);
    ~FeaturePreparation() override;

    std::shared_ptr<void> prepare(moxx::LeafIterator& leaves, std::size_t initialShapeIndex) const override;

private:
    struct OwnPreparator;
    std::unique_ptr<OwnPreparator> borrow() const;
    void giveBack(std::unique_ptr<OwnPreparator> own) const;
    void makeRecords(PreparedFeature& feature) const;

    // Held, so that a worker still preparing never outlives it.
    const std::shared_ptr<const moxx::EncodePreparator> preparator;
    const moxx::EncodePreparator::PreparationFlags flags;
    const std::vector<bool> fetchAhead;
    const std::wstring nameDelimiter;
    const BuildSettings settings;
    // One preparator per thread preparing at once, kept for the next shapes.
    mutable std::mutex poolMutex;
    mutable std::vector<std::unique_ptr<OwnPreparator>> pool;
};

} // namespace shapebuffer
