#pragma once

#include "i3s/GeometryBlock.h"
#include "i3s/MergeableNodeContent.h"

#include "moxx/BoundingBox.h"
#include "moxx/EncodePreparator.h"
#include "moxx/LogCapture.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace mox {
class Cache;
}
namespace moxx {
class URI;
}

namespace i3s {

// What a prepared instance leaves behind: its meshes in the block, in order, and whether it is
// an asset of the cache (an element of its own).
struct InstanceRecord {
    std::uint32_t meshBegin = 0;
    std::uint32_t meshCount = 0;
    bool hasGeometry = false;
    bool ownElement = false;
};

// Instances whose geometry names a URI the cache may hold (valid, not a builtin one): the
// record's index and the URI. Whether the cache holds it is asked at the shape's turn.
using CacheCandidates = std::vector<std::pair<std::size_t, std::shared_ptr<moxx::URI>>>;

// Where a feature's instances go: a content's block and the estimates kept beside it.
struct PackingTarget {
    GeometryBlock& block;
    std::uint64_t& geometryEstimate;
    MaterialTextureSummary& textures;
    // Once set, later meshes are not packed: the conversion fails at finish.
    std::exception_ptr& conversionFailure;
};

// Packs each instance's meshes into the block in world space, in order, and returns one record
// an instance; their ownElement is left false and the candidates for it are listed.
std::vector<InstanceRecord> packInstances(const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances,
                                          const PackingTarget& target, CacheCandidates& candidates);
// Sets ownElement of the candidates the cache holds.
void markCachedElements(std::vector<InstanceRecord>& records, const CacheCandidates& candidates, mox::Cache* cache);

// One initial shape's single feature worked out on the worker that derived it. Leaves that need
// what other shapes added (a failure, an asset, a texture) stay prepared for the turn; otherwise
// they were added to a preparator of their own, fetched and packed into a block there, with the
// messages logged meanwhile kept in two runs: while adding and while fetching.
struct PreparedFeatureGeometry {
    std::shared_ptr<moxx::EncodePreparator::PreparedLeaves> leaves;
    std::vector<moxx::LogCapture::Message> addMessages;
    std::exception_ptr addFailure;
    // Nothing was added: the feature is not drawn.
    bool empty = false;
    moxx::BoundingBox box;
    std::vector<moxx::LogCapture::Message> fetchMessages;
    std::exception_ptr fetchFailure;
    std::shared_ptr<GeometryBlock> block;
    std::vector<InstanceRecord> instances;
    CacheCandidates candidates;
    std::uint64_t geometryEstimate = 0;
    MaterialTextureSummary textures{common::TextureAtlas::MaterialComparator()};
    std::exception_ptr conversionFailure;
};

} // namespace i3s
