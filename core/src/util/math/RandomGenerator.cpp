/*
 * Advances an integer state and scales it into draws; value() alone leaves the state as is, so
 * repeated calls agree.
 */
#include "util/math/RandomGenerator.h"

std::int32_t RandomGenerator::next() {
    // From state 1234 with the default constants: 5205353 % 714025 = 207178.
    state = static_cast<std::int32_t>((multiplier * static_cast<std::uint32_t>(state) + increment) % modulus);
    return state;
}

double RandomGenerator::value() const {
    return static_cast<double>(static_cast<float>(state) / static_cast<float>(modulus - 1));
}

double RandomGenerator::nextValue() {
    next();
    return value();
}

void RandomGenerator::reset() {
    *this = RandomGenerator();
}
