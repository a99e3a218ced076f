#pragma once

// Shared helpers of the limited-error raster tests: the reference readers of codecs/tests/data run
// as outside programs on the blobs we write, seeded rasters, and capture of standard output.

#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vasktest {

using Bytes = std::vector<std::uint8_t>;

// Runs codecs/tests/data/<script> on the blobs, each written to its own file; one JSON entry each.
inline nlohmann::json readWith(const std::string& script, const std::vector<Bytes>& blobs) {
    testsupport::TempDir dir;
    std::string command = std::string(MOX_SYSTEM_PYTHON) + " " +
                          testsupport::shellQuote(std::string(MOX_CODECS_TEST_DATA) + "/" + script);
    for (std::size_t k = 0; k < blobs.size(); ++k) {
        const auto file = dir.path() / ("blob" + std::to_string(k));
        testsupport::writeFileBytes(file, blobs[k].data(), blobs[k].size());
        command += " " + testsupport::shellQuote(file.string());
    }
    const auto result = testsupport::runCommand(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    if (result.exitCode != 0)
        return nlohmann::json::array();
    return nlohmann::json::parse(result.output);
}

inline nlohmann::json readVask1(const std::vector<Bytes>& blobs) {
    return readWith("read_vask1.py", blobs);
}

inline nlohmann::json readVask2(const std::vector<Bytes>& blobs) {
    return readWith("read_vask2.py", blobs);
}

// Everything written to standard output while it lives.
class CapturedStdout {
public:
    CapturedStdout() : previous(std::cout.rdbuf(captured.rdbuf())) {}
    ~CapturedStdout() { std::cout.rdbuf(previous); }
    std::string text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* previous;
};

// Validity patterns of the seeded rasters.
enum class Validity { All, None, TenPercentInvalid, FirstRowInvalid };

inline std::vector<std::uint8_t> validityBytes(Validity kind, int width, int height, std::uint32_t seed) {
    std::vector<std::uint8_t> valid(static_cast<std::size_t>(width) * height, kind == Validity::None ? 0 : 1);
    std::mt19937 random(seed);
    for (std::size_t k = 0; k < valid.size(); ++k) {
        if (kind == Validity::TenPercentInvalid && random() % 10 == 0)
            valid[k] = 0;
        if (kind == Validity::FirstRowInvalid && k < static_cast<std::size_t>(width))
            valid[k] = 0;
    }
    return valid;
}

inline const char* nameOf(Validity kind) {
    switch (kind) {
    case Validity::All: return "all valid";
    case Validity::None: return "none valid";
    case Validity::TenPercentInvalid: return "10% invalid";
    default: return "first row invalid";
    }
}

// Smooth values with noise of the given amplitude, in [lo, hi].
inline std::vector<double> seededValues(int width, int height, double lo, double hi, double noise, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    std::vector<double> values;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const double base = lo + (hi - lo) * (0.5 + 0.25 * std::sin(r * 0.21) + 0.2 * std::cos(c * 0.17));
            values.push_back(std::clamp(base + jitter(random), lo, hi));
        }
    return values;
}

} // namespace vasktest
