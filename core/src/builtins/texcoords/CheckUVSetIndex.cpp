/*
 * Rounds a floating-point UV set number to an index, or adds a warning and leaves the index
 * untouched so the caller can skip its operation.
 */
#include "vm/Processor.h"

#include "util/mesh/Mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

bool Processor::checkUVSetIndex(const wchar_t* label, double value, std::size_t& index) {
    const double rounded = std::nearbyint(value);
    if (rounded >= 0.0 && rounded < static_cast<double>(util::Mesh::UV_SET_COUNT)) {
        index = static_cast<std::size_t>(rounded);
        return true;
    }
    // The largest double prints as 309 digits plus sign, point and six decimals, so 400 characters
    // hold it.
    char number[400];
    std::snprintf(number, sizeof number, "%f", rounded);
    addWarning(std::wstring(label) + L": invalid uvset index " + std::wstring(number, number + std::strlen(number)) +
               L", ignoring operation");
    return false;
}
