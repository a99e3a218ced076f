#pragma once

#include "moxx/EncodePreparator.h"
#include "moxx/LogCapture.h"
#include "moxx/ShapePreparation.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vistel {

// What the worker that derived an initial shape made of it for its object: its leaves, to be added
// at the turn; or its records, fetched by a preparator of its own that left the names open, with
// what it logged meanwhile; or neither, and the leaves are walked again at the turn.
struct PreparedObject {
    std::shared_ptr<moxx::EncodePreparator::PreparedLeaves> leaves;
    bool fetched = false;
    bool added = false;
    std::vector<moxx::EncodePreparator::FinalizedInstance> instances;
    // The leaves' materials in the order the fetch made them, to be named in that order.
    std::vector<std::shared_ptr<moxx::Material>> materialOrder;
    std::vector<moxx::LogCapture::Message> messages;
};

// Fetches each self-contained initial shape on the worker that derived it, with the encoder's
// flags and the shape's offset; its names are given at the turn, in the order the fetch asked.
class ObjectPreparation final : public moxx::ShapePreparation {
public:
    ObjectPreparation(std::shared_ptr<const moxx::EncodePreparator> preparator,
                      moxx::EncodePreparator::PreparationFlags flags, std::vector<std::array<double, 3>> offsets);
    ~ObjectPreparation() override;

    std::shared_ptr<void> prepare(moxx::LeafIterator& leaves, std::size_t initialShapeIndex) const override;

private:
    // Held, so that a worker still preparing never outlives it.
    const std::shared_ptr<const moxx::EncodePreparator> preparator;
    const moxx::EncodePreparator::PreparationFlags flags;
    const std::vector<std::array<double, 3>> offsets;
};

} // namespace vistel
