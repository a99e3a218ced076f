/*
 * Brings the leaves of initial shapes into an encode preparator by one of two routes.
 * prepareLeavesAhead registers a preparation with the context, and addLeaves later takes its
 * result by shape index. Without a preparation, addLeaves walks the leaves itself.
 */
#include "common/LeafPreparation.h"

#include "moxx/EncodePreparator.h"
#include "moxx/GenerateContext.h"
#include "moxx/InitialShape.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/ShapePreparation.h"

namespace common {

namespace {

class LeafPreparation final : public moxx::ShapePreparation {
public:
    explicit LeafPreparation(std::shared_ptr<const moxx::EncodePreparator> preparator)
        : preparator(std::move(preparator)) {}
    // The result travels as shared_ptr<void>; addLeaves casts it back.
    std::shared_ptr<void> prepare(moxx::LeafIterator& leaves, std::size_t) const override {
        return preparator->prepareLeaves(leaves);
    }

private:
    // Held, so that a worker still preparing never outlives it.
    const std::shared_ptr<const moxx::EncodePreparator> preparator;
};

} // namespace

std::shared_ptr<const moxx::ShapePreparation>
prepareLeavesAhead(moxx::GenerateContext& context, const std::shared_ptr<moxx::EncodePreparator>& preparator) {
    // The object registered is also the one returned, because addLeaves needs it to claim the
    // results.
    auto preparation = std::make_shared<const LeafPreparation>(preparator);
    context.prepareAhead(preparation);
    return preparation;
}

bool addLeaves(moxx::GenerateContext& context, std::size_t i, moxx::EncodePreparator& preparator,
               const moxx::ShapePreparation* preparation) {
    const mox::AttributeMap* attributes = context.getInitialShape(i)->getAttributeMap();
    if (preparation != nullptr) {
        // This cast is unchecked, so preparation must come from prepareLeavesAhead.
        const auto leaves =
            std::static_pointer_cast<moxx::EncodePreparator::PreparedLeaves>(context.takePrepared(*preparation, i));
        return preparator.addPrepared(context.getCache(), *leaves, attributes, nullptr);
    }
    // Stays false when the shape has no leaves.
    bool added = false;
    const std::shared_ptr<moxx::LeafIterator> leaves = moxx::LeafIterator::create(context, i);
    while (const std::shared_ptr<moxx::Shape> leaf = leaves->getNext()) {
        preparator.add(context.getCache(), leaf, attributes, nullptr);
        added = true;
    }
    return added;
}

} // namespace common
