#pragma once

// The working vectors of one running split, kept by the processor with their storage for the
// next split (a nested split borrows another set).
#include "builtins/split/FlatSplitLayout.h"
#include "builtins/split/SSplitNode.h"
#include "vm/Processor.h"

#include <cstddef>
#include <memory>
#include <vector>


struct SplitScratch {
    std::vector<RX::SplitLeafRecord> records;
    std::vector<std::size_t> kept;
    std::vector<float> positions;
    std::vector<std::unique_ptr<Shape>> successors;
    std::vector<std::size_t> used;
    RX::FlatLayout flat;
};

// A set of the processor's spare vectors (or a new one) for the guard's lifetime, given back empty.
class BorrowedSplitScratch {
public:
    explicit BorrowedSplitScratch(Processor& processor);
    ~BorrowedSplitScratch();
    BorrowedSplitScratch(const BorrowedSplitScratch&) = delete;
    BorrowedSplitScratch& operator=(const BorrowedSplitScratch&) = delete;
    SplitScratch* operator->() const { return scratch.get(); }
    SplitScratch& operator*() const { return *scratch; }

private:
    Processor& processor;
    std::unique_ptr<SplitScratch, SplitScratchDelete> scratch;
};
