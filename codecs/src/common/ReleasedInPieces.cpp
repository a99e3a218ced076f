#include "common/ReleasedInPieces.h"

#include "moxx/Geometry.h"
#include "moxx/Mesh.h"

#include <algorithm>
#include <cstddef>

namespace common {

namespace {

// Fewer faces are freed here: handing them out would cost more than freeing them.
constexpr std::size_t SHARED_RELEASE_FACES = 32768;
// At most this many pieces, each a run of instances.
constexpr std::size_t RELEASE_PIECES = 16;

} // namespace

void releaseInPieces(moxx::EncodeTasks* tasks, std::vector<moxx::EncodePreparator::FinalizedInstance>& instances) {
    std::size_t faces = 0;
    if (tasks != nullptr && instances.size() > 1)
        for (const auto& instance : instances)
            if (const auto& geometry = instance.getGeometry())
                for (const auto& mesh : geometry->getMeshes())
                    faces += mesh->getFaceCount();
    if (faces >= SHARED_RELEASE_FACES) {
        const std::size_t pieces = std::min(instances.size(), RELEASE_PIECES);
        // Each piece drops its own run of instances; a geometry or material that instances share
        // goes with its last holder, wherever that is.
        tasks->run(pieces, [&](std::size_t p) {
            const std::size_t begin = instances.size() * p / pieces;
            const std::size_t end = instances.size() * (p + 1) / pieces;
            for (std::size_t i = begin; i < end; ++i)
                instances[i] = moxx::EncodePreparator::FinalizedInstance();
        });
    }
    instances.clear();
}

} // namespace common
