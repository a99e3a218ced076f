// The seven phases of the split layout, each a top-down pass over the pattern tree.
#include "builtins/split/SSplitNode.h"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <limits>

namespace RX {

namespace {

constexpr double EPS = SPLIT_EPSILON;

} // namespace

std::int32_t repetitionCount(double space, double content) {
    const double q = std::trunc(space / content);
    if (!std::isfinite(q) || q < std::numeric_limits<std::int32_t>::min() ||
        q > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(q);
}

double repeatStretchFactor(double rest, double usedSpace, double floatingSpace, std::int32_t& repetitions) {
    if (!(floatingSpace > EPS))
        return 1.0;
    const double f = repetitions == 0 ? FLOAT_LIMIT : rest / (floatingSpace * repetitions);
    if (!(rest - usedSpace > EPS))
        return 1.0;
    const double g = (rest - usedSpace) / ((static_cast<double>(repetitions) + 1.0) * floatingSpace);
    if (std::fabs(1.0 - g) < std::fabs(1.0 - f) && repetitions < std::numeric_limits<std::int32_t>::max()) {
        ++repetitions;
        return g;
    }
    return f;
}

void SSplitNode::distribute(std::int32_t phase) {
    if (mSizeSet && mSpace < EPS)
        return;
    switch (phase) {
    case 0: ownSize(); break;
    case 1: fitChildren(); break;
    case 2: countRepetitions(); break;
    case 3: balanceFloatingRepeats(); break;
    case 4: stretchFloating(); break;
    case 5: fillRepeatRemainder(); break;
    case 6: truncateChildren(); break;
    default: break;
    }
    for (SSplitNode* child : splitChildren())
        child->distribute(phase);
}

double SSplitNode::topValue() const {
    const SSplitNode* node = this;
    while (const SSplitNode* up = asSplitPart(node->parent))
        node = up;
    return node->mValue;
}

void SSplitNode::ownSize() {
    if (parent == nullptr)
        return; // the top keeps what the layout gave it
    if (mValue < EPS) {
        collapse();
        return;
    }
    switch (constraint) {
    case ABS:
    case REL:
        mSpace = constraint == ABS ? mValue : mValue * topValue();
        mSizeSet = true;
        if (!repeat)
            mUsedSpace = mSpace;
        break;
    case FLT:
        mSpace = mValue;
        if (!repeat)
            mFloatingSpace = mValue;
        break;
    default: break; // a RATIO share comes from the parent
    }
}

void SSplitNode::fitChildren() {
    for (SSplitNode* c : splitChildren()) {
        if (c->mSizeSet)
            mUsedSpace += c->mSpace;
        if (c->constraint == FLT)
            mFloatingSpace += c->mSpace;
    }
    double rest = mSpace - mUsedSpace;
    if (mSizeSet && rest <= 0.0) {
        // The fixed parts fill or overflow the space: whatever lies behind its end is collapsed.
        double end = 0.0;
        for (SSplitNode* c : splitChildren()) {
            if (!c->mSizeSet) {
                c->collapse();
            } else if (end + c->mSpace > mSpace) {
                c->mSpace = mSpace - end;
                end = mSpace;
                if (c->mSpace < EPS)
                    c->collapse();
            } else {
                end += c->mSpace;
            }
        }
        return;
    }
    if (mSizeSet && mFloatingSpace >= rest) {
        for (SSplitNode* c : splitChildren())
            if (c->constraint == RATIO)
                c->collapse();
        scaleFloating(rest / mFloatingSpace);
        return;
    }
    rest -= mFloatingSpace;
    double ratios = 0.0;
    for (SSplitNode* c : splitChildren())
        if (c->constraint == RATIO)
            ratios += c->mValue;
    if (ratios > EPS) {
        for (SSplitNode* c : splitChildren())
            if (c->constraint == RATIO)
                c->mSpace = rest * c->mValue / ratios;
        mRatioSpace = rest;
    }
}

void SSplitNode::countRepetitions() {
    if (!repeat)
        return;
    repetitions = repetitionCount(mSpace, mFloatingSpace + mUsedSpace);
    if (!mSizeSet)
        return;
    const double rest = mSpace - mUsedSpace * repetitions;
    if (rest < EPS) {
        for (SSplitNode* c : splitChildren())
            if (c->constraint == RATIO)
                c->collapse();
        mUsedSpace = mSpace;
        return;
    }
    if (const double factor = repeatStretchFactor(rest, mUsedSpace, mFloatingSpace, repetitions); factor != 1.0)
        scaleFloating(factor);
    mUsedSpace = repetitions * mUsedSpace;
}

namespace {

// Half the mean, over the repeated children with content and space, of how far their content
// misses their space at the ratio, with `extra` laid out once more (none when null); negative
// when no child qualifies.
double meanMiss(const SplitParts& children, double ratio, const SSplitNode* extra) {
    double sum = 0.0;
    int count = 0;
    for (const SSplitNode* q : children) {
        if (!q->repeat || q->repetitions <= 0 || q->mSpace <= EPS)
            continue;
        const double m = q == extra ? q->repetitions + 1.0 : static_cast<double>(q->repetitions);
        sum += std::fabs(1.0 - m * (ratio * q->mFloatingSpace + q->mUsedSpace) / q->mSpace);
        ++count;
    }
    return count == 0 ? -1.0 : 0.5 * (sum / count);
}

// Additions that a lone repeat takes one at a time before the rest is worked out at once.
constexpr std::int64_t EXACT_BALANCE_STEPS = 1 << 16;

// The additions a lone repeat of content `used` fixed plus `floating` takes from `free` and
// `fall` until the stretch free / fall passes 1, less two so that the steps after it find the
// exact end; 0 when none is due.
std::int64_t additionsTowardOne(double free, double fall, double used, double floating) {
    const double perAddition = used + (1.0 - EPS) * floating;
    if (!(perAddition > 0.0))
        return 0;
    const double k = std::floor((free - (1.0 - EPS) * fall) / perAddition) - 2.0;
    return k > 0.0 ? static_cast<std::int64_t>(std::min(k, 4.0e18)) : 0;
}

} // namespace

SplitBalanceLimit::SplitBalanceLimit()
    : std::runtime_error("balancing the floating repeats needs more than " + std::to_string(MAX_BALANCE_WORK) +
                         " steps") {}

void SSplitNode::balanceFloatingRepeats() {
    bool unsetRepeat = false;
    double usedByRepeats = 0.0, floatingInRepeats = 0.0, floatingRepeats = 0.0;
    int repeated = 0, candidates = 0;
    SSplitNode* lone = nullptr;
    for (SSplitNode* c : splitChildren()) {
        if (!c->repeat)
            continue;
        ++repeated;
        if (!c->mSizeSet) {
            unsetRepeat = true;
            usedByRepeats += c->repetitions * c->mUsedSpace;
            floatingInRepeats += c->repetitions * c->mFloatingSpace;
            ++candidates;
            lone = c;
        }
        if (c->constraint == FLT)
            floatingRepeats += c->mSpace;
    }
    if (!unsetRepeat)
        return;
    double fall = (mFloatingSpace - floatingRepeats) + floatingInRepeats;
    double free = (mSpace - mUsedSpace) - usedByRepeats;
    double ratio = fall > EPS ? free / fall : FLOAT_LIMIT;
    // The work of one step: each candidate weighed, each against every repeat when there are several.
    const std::int64_t stepWork = static_cast<std::int64_t>(candidates) * (repeated > 1 ? repeated + 1 : 1);
    std::int64_t steps = 0;
    // Give one more repetition to the repeat that brings the stretch closest to 1, while any does.
    for (;;) {
        if (++steps % EXACT_BALANCE_STEPS == 0 && repeated == 1) {
            // A lone repeat of tiny content would take its additions one by one for as many
            // repetitions as fit: take all but the last few at once.
            const auto room = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max() - lone->repetitions);
            const std::int64_t k = std::min(additionsTowardOne(free, fall, lone->mUsedSpace, lone->mFloatingSpace), room);
            if (k > 0) {
                lone->repetitions += static_cast<std::int32_t>(k);
                free -= static_cast<double>(k) * lone->mUsedSpace;
                fall += static_cast<double>(k) * lone->mFloatingSpace;
                ratio = free / fall;
            }
        } else if (repeated > 1 && steps * stepWork > MAX_BALANCE_WORK) {
            throw SplitBalanceLimit();
        }
        double base = std::fabs(1.0 - (ratio + EPS));
        if (repeated > 1) {
            const double mean = meanMiss(splitChildren(), ratio, nullptr);
            if (mean < 0.0)
                break;
            base += mean;
        }
        SSplitNode* best = nullptr;
        double bestError = base;
        for (SSplitNode* j : splitChildren()) {
            if (!j->repeat || j->mSizeSet || j->repetitions == std::numeric_limits<std::int32_t>::max())
                continue;
            const double freeAfter = free - j->mUsedSpace;
            const double fallAfter = fall + j->mFloatingSpace;
            if (freeAfter <= -EPS)
                continue;
            double e = bestError;
            double ratioAfter = ratio;
            if (fallAfter > EPS) {
                ratioAfter = freeAfter / fallAfter + EPS;
                e = std::fabs(1.0 - ratioAfter);
            }
            if (repeated > 1)
                e += meanMiss(splitChildren(), ratioAfter, j);
            if (e < bestError) {
                best = j;
                bestError = e;
            }
        }
        if (best == nullptr)
            break;
        ++best->repetitions;
        free -= best->mUsedSpace;
        fall += best->mFloatingSpace;
        ratio = free / fall;
    }
    if (ratio < FLOAT_LIMIT && ratio != 1.0)
        scaleFloating(ratio);
    for (SSplitNode* c : splitChildren()) {
        if (!c->repeat)
            continue;
        c->mUsedSpace = c->repetitions * c->mUsedSpace;
        const double content = c->repetitions * c->mFloatingSpace + c->mUsedSpace;
        if (content >= c->mSpace - EPS)
            c->mSpace = content;
    }
    bool floating = constraint == FLT;
    for (SSplitNode* c : splitChildren())
        floating = floating || c->containsFloating();
    if (!floating)
        return;
    for (SSplitNode* c : splitChildren())
        if (c->repeat && c->mFloatingSpace < EPS && c->mRatioSpace < EPS && !c->mSizeSet) {
            c->mSizeSet = true;
            c->mSpace = c->mUsedSpace;
        }
}

void SSplitNode::stretchFloating() {
    if (!mSizeSet)
        return;
    const double free = mSpace - extent();
    const double floating = floatingExtent();
    if (free >= EPS && floating > EPS)
        scaleFloating(free / floating);
}

void SSplitNode::fillRepeatRemainder() {
    if (repeat && mFloatingSpace < EPS && mRatioSpace < EPS && mSpace - mUsedSpace > EPS)
        fillRemainder(mRemainderLeaves, mSpace - mUsedSpace);
}

void SSplitNode::truncateChildren() {
    if (extent() <= mSpace)
        return;
    double end = 0.0;
    for (SSplitNode* c : splitChildren()) {
        if (end + c->mSpace > mSpace) {
            c->mSpace = mSpace - end;
            end = mSpace;
        } else {
            end += c->mSpace;
        }
    }
}

} // namespace RX
