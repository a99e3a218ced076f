// Normal deviates of a shape's random stream.
#include "shape/Shape.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr int MAX_REDRAWS = 10000;

} // namespace

// Polar method: each accepted pair gives two deviates. The second is stored unscaled, so the next
// call applies its own mean and stddev to it and draws nothing from the stream.
double Shape::normalRand(double mean, double stddev) {
    if (hasSpareDeviate != 0) {
        hasSpareDeviate = 0;
        return stddev * spareDeviate + mean;
    }
    const float range = static_cast<float>(random.modulus - 1);
    float q1, q2, w;
    do {
        const auto x1 = static_cast<float>(random.next());
        const auto x2 = static_cast<float>(random.next());
        q1 = 2.f * x1 / range - 1.f;
        q2 = 2.f * x2 / range - 1.f;
        // A zero would break the logarithm and the division; points outside the unit circle would
        // skew the distribution.
        w = q2 * q2 + q1 * q1;
    } while (!(w > 0.f && w < 1.f));
    const auto f = static_cast<float>(std::sqrt(-2.0 * static_cast<double>(std::log(w)) / static_cast<double>(w)));
    spareDeviate = static_cast<double>(f * q1);
    hasSpareDeviate = 1;
    return static_cast<double>(q2) * stddev * static_cast<double>(f) + mean;
}

// Redraws until the value lies between 0 and extent, whichever sign extent has. Extent 1 with mean
// 100 and stddev 0 never fits and throws after 10001 draws.
float Shape::normalRandInScope(float extent, float mean, float stddev) {
    if (std::fabs(extent) <= 1e-8f)
        return 0.f;
    for (int draw = 0; draw <= MAX_REDRAWS; ++draw) {
        const auto r = static_cast<float>(normalRand(mean, stddev));
        if ((extent > 0.f && r >= 0.f && r <= extent) || (extent < 0.f && r >= extent && r <= 0.f))
            return r;
    }
    throw std::runtime_error("normalRandInScope() : MAX_ITER reached, aborting!!");
}
