#include "builtins/split/SplitScratch.h"

#include "shape/Shape.h"

namespace {

// A set that grew beyond this many leaves goes back to the heap rather than staying with the
// processor for the rest of its worker's life.
constexpr std::size_t MAX_KEPT_LEAVES = 4096;

} // namespace

void SplitScratchDelete::operator()(SplitScratch* scratch) const noexcept {
    delete scratch;
}

BorrowedSplitScratch::BorrowedSplitScratch(Processor& processor) : processor(processor) {
    auto& spare = processor.spareSplitScratch;
    if (spare.empty()) {
        scratch.reset(new SplitScratch());
    } else {
        scratch = std::move(spare.back());
        spare.pop_back();
    }
}

BorrowedSplitScratch::~BorrowedSplitScratch() {
    // Successors a failed run left behind go now, as their vector would have taken them.
    scratch->successors.clear();
    if (scratch->records.capacity() > MAX_KEPT_LEAVES || scratch->kept.capacity() > MAX_KEPT_LEAVES ||
        scratch->flat.parts.capacity() > MAX_KEPT_LEAVES)
        return;
    scratch->records.clear();
    scratch->kept.clear();
    scratch->positions.clear();
    scratch->used.clear();
    try {
        processor.spareSplitScratch.push_back(std::move(scratch));
    } catch (...) {
        // Without room in the spare list the set is simply freed.
    }
}
