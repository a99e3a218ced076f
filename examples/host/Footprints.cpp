#include "Footprints.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

namespace host {

namespace {

double parseNumber(const std::string& text, const std::string& point) {
    if (text.empty())
        throw FootprintError("footprint point '" + point + "' lacks a number");
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        throw FootprintError("footprint point '" + point + "' has no valid number '" + text + "'");
    return value;
}

// Twice the signed area of the ring's projection with the sign of the y component of its
// normal (Newell's formula over the x, z pairs).
double upwardArea(const std::vector<double>& xz) {
    const std::size_t n = xz.size() / 2;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        sum += (xz[2 * i + 1] - xz[2 * j + 1]) * (xz[2 * i] + xz[2 * j]);
    }
    return sum;
}

} // namespace

Footprint upwardFootprint(const std::vector<double>& xz) {
    const std::size_t n = xz.size() / 2;
    if (n < 3)
        throw FootprintError("a footprint needs at least three points");
    const double area = upwardArea(xz);
    if (area == 0.0)
        throw FootprintError("the footprint has no area");
    Footprint f;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = area > 0.0 ? k : n - 1 - k;
        f.coords.insert(f.coords.end(), {xz[2 * i], 0.0, xz[2 * i + 1]});
        f.indices.push_back(static_cast<std::uint32_t>(k));
    }
    f.faceCounts.push_back(static_cast<std::uint32_t>(n));
    return f;
}

Footprint parseFootprint(const std::string& text) {
    std::istringstream in(text);
    std::string point;
    std::vector<double> xz;
    while (in >> point) {
        const std::size_t comma = point.find(',');
        if (comma == std::string::npos || point.find(',', comma + 1) != std::string::npos)
            throw FootprintError("footprint point '" + point + "' is not of the form x,z");
        xz.push_back(parseNumber(point.substr(0, comma), point));
        xz.push_back(parseNumber(point.substr(comma + 1), point));
    }
    return upwardFootprint(xz);
}

std::vector<Footprint> makeTimingFootprints(std::size_t count, std::uint32_t seed) {
    // mt19937 is specified bit for bit; the distributions are not, so sizes are taken from the
    // raw draws.
    std::mt19937 random(seed);
    auto draw = [&random](double low, double high) {
        return low + (high - low) * (static_cast<double>(random()) / 4294967295.0);
    };
    std::vector<Footprint> out;
    out.reserve(count);
    const std::size_t columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const double cell = 40.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double x0 = static_cast<double>(i % (columns == 0 ? 1 : columns)) * cell;
        const double z0 = static_cast<double>(i / (columns == 0 ? 1 : columns)) * cell;
        const double w = draw(8.0, 30.0), d = draw(8.0, 30.0);
        if ((random() & 1u) == 0u) {
            out.push_back(upwardFootprint({x0, z0, x0 + w, z0, x0 + w, z0 + d, x0, z0 + d}));
        } else {
            // An L: the rectangle without its corner at (x0 + w, z0 + d).
            const double cw = w * draw(0.3, 0.7), cd = d * draw(0.3, 0.7);
            out.push_back(upwardFootprint(
                {x0, z0, x0 + w, z0, x0 + w, z0 + d - cd, x0 + w - cw, z0 + d - cd, x0 + w - cw, z0 + d, x0, z0 + d}));
        }
    }
    return out;
}

} // namespace host
