#pragma once

#include <cstdint>

// Linear congruential random stream of shapes and rule calls: state = (multiplier * state +
// increment) mod modulus in unsigned 32-bit arithmetic (the product stays below 2^32 because the
// state is below the modulus). A drawn value is state / (modulus - 1), divided in single
// precision, so draws lie in 0 ... 1 inclusive.
struct RandomGenerator {
    static constexpr std::uint32_t MODULUS = 714025;
    static constexpr std::uint32_t MULTIPLIER = 4096;
    static constexpr std::uint32_t INCREMENT = 150889;
    static constexpr std::int32_t DEFAULT_SEED = 1234;

    std::int32_t seed = DEFAULT_SEED;
    std::int32_t state = DEFAULT_SEED;
    std::uint32_t modulus = MODULUS;
    std::uint32_t multiplier = MULTIPLIER;
    std::uint32_t increment = INCREMENT;

    // One step; returns the new state.
    std::int32_t next();
    // The current state as a draw.
    double value() const;
    // One step, then the new state as a draw.
    double nextValue();
    // Back to the constants with seed and state 1234.
    void reset();
};
