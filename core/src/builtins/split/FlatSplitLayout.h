#pragma once

// The layout of the commonest split patterns, a top group over parts of constant size, worked out
// on a row per part instead of by the seven passes over the nodes (SplitLayoutPhases.cpp), with
// the same arithmetic in the same order, so that the records come out bit for bit the same.
#include "builtins/split/SSplitNode.h"

#include <cstdint>
#include <vector>

namespace RX {

// What the passes read and write of one part of a flat pattern.
struct FlatPart {
    double space;
    double value;
    std::int32_t constraint;
    std::int32_t opSeq;
    bool sizeSet;
    bool laidOut; // one repetition; a collapsed part has none
};

struct FlatLayout {
    std::vector<FlatPart> parts;
    std::vector<SplitLeafRecord> remainders; // the rest of a repeat filled with cut parts
    std::int32_t repetitions = 1;            // of the top

    // The number of records, as countLeafRecords gives it after the full layout.
    std::uint64_t recordCount() const;
    // The records in the order collectLeaves yields them.
    void appendRecords(std::vector<SplitLeafRecord>& out) const;
};

// Lays the top out over the length as SSplitNode::layOut followed by collectLeaves would without
// a split tracker, when the pattern is flat: a group at the top of no other pattern whose values
// are finite constants and whose parts are plain leaves, each linked once and only to the top.
// Of the nodes only the top's own size is set, as the full layout leaves it; no other state of
// theirs is read before the next layout resets it. False, with nothing changed, for any other
// pattern or a length that is not finite.
bool layOutFlat(SSplitNode& top, double length, FlatLayout& layout);

} // namespace RX
