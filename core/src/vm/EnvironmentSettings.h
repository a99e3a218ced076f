#pragma once

#include <cstdint>

// "/lumoenv/floatCheck": what a non-finite number given to a builtin does.
enum FloatCheck : std::int32_t {
    FLOAT_CHECK_OFF = 0,     // passes through (as does any value but the two below)
    FLOAT_CHECK_ABORT = 1,   // fails the run
    FLOAT_CHECK_REPLACE = 2, // warns and reads as 0
};

// The packed limits and switches of one derivation, built once per derivation context from the
// built-in defaults and the host's "/lumoenv/" initial-shape attributes, then read without locks.
// Readers address the record by position, so the field order is fixed: six bools, two doubles,
// five int32 values.
struct EnvironmentSettings {
    bool generateTrimPlanes = true;
    bool lumoTrace = false;
    bool occlInterDebug = false;
    bool occlDisableIntra = false;
    bool occlDisableInter = false;
    bool printShapeTreeDimsDebug = false;
    double trimPlanesComputeSize = 100.0;
    // The single-precision 0.001 widened to double, not the double 0.001.
    double touchesMaxDist = static_cast<double>(0.001f);
    std::int32_t maxDerivationDepth = 1024;
    std::int32_t maxDerivationWidth = 100000;
    std::int32_t maxFuncCallDepth = 1024;
    std::int32_t floatCheck = FLOAT_CHECK_REPLACE; // a FloatCheck; other values check nothing
    std::int32_t maxArraySize = 100000;
};
