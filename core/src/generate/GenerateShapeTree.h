#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mox {
class Cache;
class Callbacks;
class OcclusionSet;
} // namespace mox
namespace moxx {
class InitialShape;
}
namespace util {
class ThreadedExecutor;
}
class DerivationContext;
class ShapeTree;
struct RuleFileMemo;

// The shared context of an initial shape's derivation, its attribute defaults computed.
std::shared_ptr<DerivationContext> createDerivationContext(const moxx::InitialShape& shape, mox::Callbacks* callbacks,
                                                           mox::Cache* cache,
                                                           const std::vector<const mox::OcclusionSet*>& occlusionSets,
                                                           std::uint64_t occlusionHandle, std::size_t index,
                                                           bool trackReadAttributes, RuleFileMemo* ruleFileMemo);

// Derives the finished, renumbered shape tree of one initial shape on the executor.
// moxx::StatusException 39 when the start rule does not exist.
std::unique_ptr<ShapeTree> generateShapeTree(util::ThreadedExecutor& executor, const moxx::InitialShape& shape,
                                             mox::Callbacks* callbacks, mox::Cache* cache,
                                             const std::vector<const mox::OcclusionSet*>& occlusionSets,
                                             std::uint64_t occlusionHandle, std::size_t index, bool trackReadAttributes,
                                             bool trackAttributeAccessLocations, RuleFileMemo* ruleFileMemo = nullptr);
