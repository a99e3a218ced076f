#pragma once

#include <cstddef>
#include <memory>

namespace moxx {
class EncodePreparator;
class GenerateContext;
class ShapePreparation;
} // namespace moxx

namespace common {

// Has the request work out each initial shape's leaves for preparator on the worker that derived
// them (call in init, before the first tree is asked for); what it returns goes to addLeaves.
std::shared_ptr<const moxx::ShapePreparation>
prepareLeavesAhead(moxx::GenerateContext& context, const std::shared_ptr<moxx::EncodePreparator>& preparator);

// Adds the leaves of initial shape i to preparator without reports: as prepared ahead by
// preparation, or walked here without one. True when a leaf was added; a failure of the
// derivation or while walking passes on once the leaves before it are added.
bool addLeaves(moxx::GenerateContext& context, std::size_t i, moxx::EncodePreparator& preparator,
               const moxx::ShapePreparation* preparation);

} // namespace common
