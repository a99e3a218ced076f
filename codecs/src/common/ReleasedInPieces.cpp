#include "common/ReleasedInPieces.h"

#include "moxx/Geometry.h"
#include "moxx/Mesh.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>

namespace common {

namespace {

// Fewer faces are freed here: handing them out would cost more than freeing them.
constexpr std::size_t SHARED_RELEASE_FACES = 32768;
// At most this many pieces, each a run of instances.
constexpr std::size_t RELEASE_PIECES = 16;

bool worthHandingOut(const moxx::EncodeTasks* tasks,
                     const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances) {
    std::size_t faces = 0;
    if (tasks != nullptr && instances.size() > 1)
        for (const auto& instance : instances)
            if (const auto& geometry = instance.getGeometry())
                for (const auto& mesh : geometry->getMeshes())
                    faces += mesh->getFaceCount();
    return faces >= SHARED_RELEASE_FACES;
}

std::size_t runBegin(std::size_t count, std::size_t pieces, std::size_t p) {
    return count * p / pieces;
}

} // namespace

void releaseInPieces(moxx::EncodeTasks* tasks, std::vector<moxx::EncodePreparator::FinalizedInstance>& instances) {
    if (worthHandingOut(tasks, instances)) {
        const std::size_t pieces = std::min(instances.size(), RELEASE_PIECES);
        // Each piece drops its own run of instances; a geometry or material that instances share
        // goes with its last holder, wherever that is.
        tasks->run(pieces, [&](std::size_t p) {
            const std::size_t end = runBegin(instances.size(), pieces, p + 1);
            for (std::size_t i = runBegin(instances.size(), pieces, p); i < end; ++i)
                instances[i] = moxx::EncodePreparator::FinalizedInstance();
        });
    }
    instances.clear();
}

void releaseInPiecesLater(moxx::EncodeTasks* tasks,
                          std::vector<moxx::EncodePreparator::FinalizedInstance>& instances) {
    if (tasks == nullptr || !tasks->releasesLater() || !worthHandingOut(tasks, instances)) {
        releaseInPieces(tasks, instances);
        return;
    }
    const std::size_t pieces = std::min(instances.size(), RELEASE_PIECES);
    for (std::size_t p = 0; p < pieces; ++p) {
        const auto begin = instances.begin() + static_cast<std::ptrdiff_t>(runBegin(instances.size(), pieces, p));
        const auto end = instances.begin() + static_cast<std::ptrdiff_t>(runBegin(instances.size(), pieces, p + 1));
        tasks->releaseLater(std::make_shared<std::vector<moxx::EncodePreparator::FinalizedInstance>>(
            std::make_move_iterator(begin), std::make_move_iterator(end)));
    }
    instances.clear();
}

} // namespace common
