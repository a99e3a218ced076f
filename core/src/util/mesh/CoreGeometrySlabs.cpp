/*
 * Answers whether all meshes form an untextured slab and lets a sealed geometry reuse recent
 * answers. Each answer is one 64-bit word holding question and result, so a relaxed load can't mix
 * two answers.
 */
#include "util/mesh/CoreGeometry.h"

#include "util/mesh/Mesh.h"

#include <bit>

namespace {

constexpr std::uint64_t ANSWER_KNOWN = 1ull << 35;
constexpr std::uint64_t ANSWER_YES = 1ull << 34;

bool hasTextureCoordinates(const util::Mesh& mesh) {
    for (const auto& set : mesh.uvSets)
        if (!set.empty())
            return true;
    return false;
}

} // namespace

bool CoreGeometry::isUntexturedSlab(int axis, float tolerance) const {
    // Bits 0 to 31 hold the tolerance, 32 and 33 the axis, 34 the result, and 35 marks an entry in
    // use, so a zero slot never matches. Axis 1 and tolerance 0.5 give 0x93F000000, stored as
    // 0xD3F000000 for yes.
    const std::uint64_t key =
        ANSWER_KNOWN | (static_cast<std::uint64_t>(axis & 3) << 32) | std::bit_cast<std::uint32_t>(tolerance);
    if (sealed)
        for (const auto& entry : slabAnswers) {
            const std::uint64_t answer = entry.load(std::memory_order_relaxed);
            if ((answer & ~ANSWER_YES) == key)
                return (answer & ANSWER_YES) != 0;
        }
    const util::AABB<float> box = getBoundingBox();
    bool slab = true;
    for (const auto& mesh : meshes)
        slab = slab && !hasTextureCoordinates(*mesh) &&
               mesh->isSlabBetweenPlanes(axis, tolerance, box.min[axis], box.max[axis]);
    if (sealed) {
        // A plain load and store: two workers taking the same slot lose one answer, not its truth.
        const std::uint8_t next = nextSlabAnswer.load(std::memory_order_relaxed);
        nextSlabAnswer.store(static_cast<std::uint8_t>(next + 1), std::memory_order_relaxed);
        const std::size_t slot = next % slabAnswers.size();
        slabAnswers[slot].store(key | (slab ? ANSWER_YES : 0), std::memory_order_relaxed);
    }
    return slab;
}
