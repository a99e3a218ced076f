#include "Footprints.h"

#include <cfloat>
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
    if (end != text.c_str() + text.size() || std::isnan(value))
        throw FootprintError("footprint point '" + point + "' has no valid number '" + text + "'");
    // The library keeps coordinates in single precision and refuses what does not fit.
    if (!(std::fabs(value) <= FLT_MAX))
        throw FootprintError("footprint point '" + point + "' has the number '" + text +
                             "', beyond the float range (+-3.4e38)");
    return value;
}

// The sign of the turn from a to b to c: 1 left, -1 right, 0 on one line.
int turn(const double* a, const double* b, const double* c) {
    const double cross = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    return (cross > 0.0) - (cross < 0.0);
}

bool within(const double* a, const double* b, const double* p) {
    return std::fmin(a[0], b[0]) <= p[0] && p[0] <= std::fmax(a[0], b[0]) && std::fmin(a[1], b[1]) <= p[1] &&
           p[1] <= std::fmax(a[1], b[1]);
}

// Whether the segments ab and cd share a point.
bool segmentsMeet(const double* a, const double* b, const double* c, const double* d) {
    const int abc = turn(a, b, c), abd = turn(a, b, d), cda = turn(c, d, a), cdb = turn(c, d, b);
    if (abc * abd < 0 && cda * cdb < 0)
        return true;
    return (abc == 0 && within(a, b, c)) || (abd == 0 && within(a, b, d)) || (cda == 0 && within(c, d, a)) ||
           (cdb == 0 && within(c, d, b));
}

std::string edgeName(std::size_t edge, std::size_t n) {
    return "the edge from point " + std::to_string(edge + 1) + " to " + std::to_string((edge + 1) % n + 1);
}

// The first pair of edges that are not neighbours and share a point.
std::string findSelfCrossing(const std::vector<double>& xz) {
    const std::size_t n = xz.size() / 2;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if (segmentsMeet(&xz[2 * i], &xz[2 * ((i + 1) % n)], &xz[2 * j], &xz[2 * ((j + 1) % n)]))
                return edgeName(i, n) + " meets " + edgeName(j, n);
        }
    return {};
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
    const std::string crossing =
        xz.size() / 2 <= MAX_CROSSING_CHECK_POINTS ? findSelfCrossing(xz) : std::string();
    if (!crossing.empty() && xz.size() / 2 >= 3 && upwardArea(xz) == 0.0)
        throw FootprintError("the footprint crosses itself (" + crossing + ") and has no area");
    Footprint footprint = upwardFootprint(xz);
    footprint.selfCrossing = crossing;
    return footprint;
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
