// setbackToArea's search for the extra distance that leaves the target remainder area:
// bisection and secant steps alternate on a bracket that starts at [0, dmax].
#include "builtins/setback/SetbackFace.h"

#include <algorithm>
#include <cmath>

namespace setback {

namespace {

// Serves twice: as the bracket width at which the search stops, and, times the square root of the
// target, as the area tolerance. A target of 100 gives 10 * 0.000345 = 0.00345.
constexpr double AREA_TOLERANCE = 0.00034526698300124393; // sqrt(2) / 4096
// With the evaluation at dmax and the one made before the search starts, this bounds a face to 52
// evaluations.
constexpr int MAX_ITERATIONS = 50;
constexpr double GRID_UNIT = 1.0 / 8192.0;

double remainderArea(const std::vector<std::unique_ptr<SetbackFace>>& records) {
    double area = 0.0;
    for (const auto& r : records)
        area += r->remainderArea();
    return area;
}

// The widest remainder: the diagonal of the box of its outer rings, per record.
double widestRemainder(const std::vector<std::unique_ptr<SetbackFace>>& records) {
    double widest = 0.0;
    for (const auto& r : records) {
        if (!r->remainderSet)
            continue;
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        for (const auto& polygon : *r->remainderSet) {
            const std::vector<util::PolygonBooleanOps::Point> ring(polygon.begin(), polygon.end());
            for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
                x0 = std::min(x0, static_cast<double>(ring[i].x()));
                y0 = std::min(y0, static_cast<double>(ring[i].y()));
                x1 = std::max(x1, static_cast<double>(ring[i].x()));
                y1 = std::max(y1, static_cast<double>(ring[i].y()));
            }
        }
        // A record without points keeps its inverted infinite box and is skipped. Otherwise the
        // diagonal is scaled from grid units, so a box of 24576 by 32768 gives 5.
        if (x1 >= x0)
            widest = std::max(widest, std::hypot(x1 - x0, y1 - y0) * GRID_UNIT);
    }
    return widest;
}

} // namespace

// The records must already be evaluated with extra distance 0, because the first area is read from
// them without computing anything.
void SetbackParams::fitToArea(std::vector<std::unique_ptr<SetbackFace>>& records, int* iterations) const {
    int evaluations = 0;
    // Overwrites the strips and remainders of the records, so they hold the state of the latest
    // call. The work bound can make it throw.
    auto evaluate = [&](double x) {
        ++evaluations;
        for (const auto& r : records) {
            r->computeDistances(*this, x);
            r->computeSetback();
        }
        return remainderArea(records);
    };
    const double target = area;
    const double tol = std::sqrt(target) * AREA_TOLERANCE;
    double lowArea = remainderArea(records);
    // The remainder is already no larger than the target plus tolerance. Widening could only
    // shrink it further, so the records stay as they are.
    if (target + tol > lowArea) {
        if (iterations != nullptr)
            *iterations = evaluations;
        return;
    }
    const double dmax = widestRemainder(records);
    double highArea = evaluate(dmax);
    // Otherwise even dmax leaves too much area, for instance when maximum distances hold the bands
    // back, and the records stay at dmax.
    if (highArea <= target - tol) {
        double lo = 0.0, hi = dmax, last = dmax;
        bool bisect = true;
        for (int i = 0; i < MAX_ITERATIONS; ++i) {
            const double w = hi - lo;
            // The bracket is narrow enough: take the end whose area is closer to the target, and
            // evaluate again only if the records do not already hold that state.
            if (w < AREA_TOLERANCE) {
                const double best = lowArea - target > target - highArea ? hi : lo;
                if (best != last)
                    evaluate(best);
                break;
            }
            // The secant step interpolates linearly between the ends: lo 0 with area 100, hi 10
            // with area 0 and target 75 give x = 2.5. The divisor cannot be zero, since lowArea
            // stays at or above the target and highArea below it.
            const double x = bisect ? (lo + hi) / 2.0 : lo - (lowArea - target) / (lowArea - highArea) * (lo - hi);
            const double a = evaluate(x);
            last = x;
            if (a < target) {
                hi = x;
                highArea = a;
            } else {
                lo = x;
                lowArea = a;
            }
            // A bisection is followed by a secant step. A secant step is followed by another only
            // if it at least halved the bracket: from width 8 to 3 it continues, from 8 to 5 it
            // bisects next.
            bisect = bisect ? false : hi - lo > w / 2.0;
        }
    }
    if (iterations != nullptr)
        *iterations = evaluations;
}

} // namespace setback
