/*
 * Sizes the leaves of a single group on plain rows, without a processor or a walk over the tree.
 * layOutFlat checks the pattern, copies its parts into the rows and hands them to FlatPasses,
 * which sizes and fits them, counts repetitions, stretches, fills the rest and truncates. Each
 * pass reads what the earlier ones left in the rows and in the running space totals, so their
 * order matters. recordCount and appendRecords then read the finished rows.
 */
#include "builtins/split/FlatSplitLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace RX {

namespace {

constexpr double EPS = SPLIT_EPSILON;

// The parent and link checks keep out parts shared with another group or used twice. A top without
// children passes and yields no records.
bool isFlat(const SSplitNode& top) {
    if (top.kind() != SplitNodeKind::GROUP || top.parent != nullptr || top.valueMethod != -1 ||
        !std::isfinite(top.value))
        return false;
    for (const SSplitNode* part : top.splitChildren())
        if (part->kind() != SplitNodeKind::LEAF || part->repeat || part->valueMethod != -1 ||
            !std::isfinite(part->value) || part->parent != &top || !part->linkedOnceOnlyTo(top))
            return false;
    return true;
}

// Marking the part as set also keeps it out of later floating scaling, while clearing laidOut is
// what drops it from the records.
void collapse(FlatPart& part) {
    part.sizeSet = true;
    part.space = 0.0;
    part.laidOut = false;
}

// The passes of SplitLayoutPhases.cpp for a top (set, of size S, at no parent) over leaves.
class FlatPasses {
public:
    FlatPasses(FlatLayout& layout, double length, bool repeat)
        : parts(layout.parts), remainders(layout.remainders), repetitions(layout.repetitions), length(length),
          repeat(repeat) {}

    void run() {
        if (length < EPS)
            return; // the top is set and too small: no pass touches anything
        for (FlatPart& part : parts)
            ownSize(part);
        fitChildren();
        countRepetitions();
        stretchFloating();
        fillRepeatRemainder();
        truncateChildren();
    }

private:
    void ownSize(FlatPart& part) const {
        if (part.value < EPS) {
            collapse(part);
            return;
        }
        // With length 10, an ABS of 2 gives 2 and a REL of 0.25 gives 2.5. FLT only notes its
        // natural size and stays unset, and RATIO stays at 0 until fitChildren knows the rest.
        switch (part.constraint) {
        case ABS:
        case REL:
            part.space = part.constraint == ABS ? part.value : part.value * length;
            part.sizeSet = true;
            break;
        case FLT: part.space = part.value; break;
        default: break;
        }
    }

    void scaleFloating(double factor) {
        floatingSpace *= factor;
        // Without a whole repetition only the total changes and the rows keep their sizes.
        if (repetitions >= 1)
            for (FlatPart& part : parts)
                if (!part.sizeSet && part.constraint == FLT)
                    part.space *= factor;
    }

    void collapseRatios() {
        for (FlatPart& part : parts)
            if (part.constraint == RATIO)
                collapse(part);
    }

    void fitChildren() {
        for (const FlatPart& part : parts) {
            if (part.sizeSet)
                usedSpace += part.space;
            if (part.constraint == FLT)
                floatingSpace += part.space;
        }
        double rest = length - usedSpace;
        // The set parts alone use up the length and are kept in order until it is full. Over
        // length 10, set sizes 6, 5 and 3 become 6, 4 and a collapsed part; unset parts collapse
        // wherever they stand.
        if (rest <= 0.0) {
            double end = 0.0;
            for (FlatPart& part : parts) {
                if (!part.sizeSet) {
                    collapse(part);
                } else if (end + part.space > length) {
                    part.space = length - end;
                    end = length;
                    if (part.space < EPS)
                        collapse(part);
                } else {
                    end += part.space;
                }
            }
            return;
        }
        // Floating parts shrink to the rest and leave nothing for ratios: 4 set and 8 floating
        // over 10 give the factor 6 / 8 = 0.75. As rest is above zero here, floatingSpace cannot
        // be a zero divisor.
        if (floatingSpace >= rest) {
            collapseRatios();
            scaleFloating(rest / floatingSpace);
            return;
        }
        // Ratios share what the natural floating sizes leave: with 6 left, ratios 1 and 2 get 2
        // and 4.
        rest -= floatingSpace;
        double ratios = 0.0;
        for (const FlatPart& part : parts)
            if (part.constraint == RATIO)
                ratios += part.value;
        if (ratios > EPS) {
            for (FlatPart& part : parts)
                if (part.constraint == RATIO)
                    part.space = rest * part.value / ratios;
            ratioSpace = rest;
        }
    }

    void countRepetitions() {
        if (!repeat)
            return;
        // Ratio shares do not count as content here. Length 10 with 3 set and nothing floating
        // gives 3 repetitions and a rest of 1.
        repetitions = repetitionCount(length, floatingSpace + usedSpace);
        const double rest = length - usedSpace * repetitions;
        if (rest < EPS) {
            collapseRatios();
            // Counting the length as used up keeps fillRepeatRemainder from adding cut parts.
            usedSpace = length;
            return;
        }
        if (const double factor = repeatStretchFactor(rest, usedSpace, floatingSpace, repetitions); factor != 1.0)
            scaleFloating(factor);
        // Formed only now because repeatStretchFactor may have raised repetitions.
        usedSpace = repetitions * usedSpace;
    }

    // A leaf's extent is its size once set or as a ratio share, else none.
    double extent() const {
        double sum = 0.0;
        for (const FlatPart& part : parts)
            sum += part.sizeSet || part.constraint == RATIO ? part.space : 0.0;
        return repetitions * sum;
    }

    double floatingExtent() const {
        double sum = 0.0;
        for (const FlatPart& part : parts)
            if (!part.sizeSet)
                sum += part.constraint == FLT ? part.space : 0.0;
        return repetitions * sum;
    }

    void stretchFloating() {
        // extent() leaves unset floating parts out, so 4 set and 3 floating over 10 give free = 6
        // and the factor 6 / 3 = 2.
        const double free = length - extent();
        const double floating = floatingExtent();
        if (free >= EPS && floating > EPS)
            scaleFloating(free / floating);
    }

    void fillRepeatRemainder() {
        if (!(repeat && floatingSpace < EPS && ratioSpace < EPS && length - usedSpace > EPS))
            return;
        // Set parts 3 and 2 over 14 give two whole repetitions, so a rest of 4 is cut as 3 and 1.
        double rest = length - usedSpace;
        for (const FlatPart& part : parts) {
            // A collapsed part passed on the way still adds a record, of size 0.
            const double cut = std::min(part.space, rest);
            rest -= cut;
            remainders.push_back({cut, part.opSeq});
            if (rest < EPS)
                return;
        }
    }

    void truncateChildren() {
        if (extent() <= length)
            return;
        double end = 0.0;
        // Unlike in fitChildren, a part cut to zero is not collapsed here and still yields a
        // record.
        for (FlatPart& part : parts) {
            if (end + part.space > length) {
                part.space = length - end;
                end = length;
            } else {
                end += part.space;
            }
        }
    }

    std::vector<FlatPart>& parts;
    std::vector<SplitLeafRecord>& remainders;
    std::int32_t& repetitions;
    const double length;
    const bool repeat;
    // The set parts of one repetition until countRepetitions, of all repetitions afterwards.
    double usedSpace = 0.0;
    double floatingSpace = 0.0;
    double ratioSpace = 0.0;
};

} // namespace

std::uint64_t FlatLayout::recordCount() const {
    std::uint64_t perRepetition = 0;
    for (const FlatPart& part : parts)
        perRepetition += part.laidOut ? 1 : 0;
    // The test keeps a negative count out of the unsigned cast. Three repetitions of two laid-out
    // parts and one remainder make 7.
    const std::uint64_t whole = repetitions > 0 ? static_cast<std::uint64_t>(repetitions) * perRepetition : 0;
    return whole + remainders.size();
}

void FlatLayout::appendRecords(std::vector<SplitLeafRecord>& out) const {
    for (std::int32_t i = 0; i < repetitions; ++i)
        for (const FlatPart& part : parts)
            if (part.laidOut)
                out.push_back({part.space, part.opSeq});
    out.insert(out.end(), remainders.begin(), remainders.end());
}

bool layOutFlat(SSplitNode& top, double length, FlatLayout& layout) {
    if (!std::isfinite(length) || !isFlat(top))
        return false;
    layout.parts.clear();
    layout.remainders.clear();
    layout.repetitions = 1;
    layout.parts.reserve(top.children.size());
    // Rows start unset, at size 0 and laid out. A length below the tolerance leaves them so, and
    // each part then yields one record of size 0.
    for (const SSplitNode* part : top.splitChildren())
        layout.parts.push_back({0.0, part->value, part->constraint, part->opSeq, false, true});
    // What SSplitNode::layOut leaves of the top itself.
    top.constraint = ABS;
    top.mSpace = length;
    top.mValue = length;
    top.mSizeSet = true;
    FlatPasses(layout, length, top.repeat).run();
    return true;
}

} // namespace RX
