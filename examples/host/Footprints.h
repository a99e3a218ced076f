#pragma once

// Footprint polygons for the host: parsed from the command line, turned to face upward, and the
// seeded sets of rectangles and L-shapes that the host's timing runs and the buildings benchmark
// share. Plain data: no library call.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// One outer ring on the ground plane (y = 0) as x, y, z triples with its face indices.
struct Footprint {
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> faceCounts;
    // For a ring that crosses or touches itself: which edges meet, in the points' input order
    // ("the edge from point 1 to 2 meets the edge from point 3 to 4"); empty otherwise.
    std::string selfCrossing;
};

// Rings with more points are not searched for self-crossings (the search compares every pair of
// edges).
constexpr std::size_t MAX_CROSSING_CHECK_POINTS = 4096;

class FootprintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "x,z x,z ..." with at least three points; throws FootprintError on malformed numbers or numbers
// outside the float range, fewer than three points, or a ring without area. A ring that crosses
// itself is kept (the library triangulates it as given) with selfCrossing set.
Footprint parseFootprint(const std::string& text);

// The ring from the points (x, z pairs), reversed when it faces downward (negative y normal), so
// that either winding gives an upward face. Throws FootprintError for a ring without area.
// selfCrossing is left empty.
Footprint upwardFootprint(const std::vector<double>& xz);

// count footprints on a grid, each a rectangle or an L-shape with sizes drawn from one generator
// seeded with seed: the same list for the same arguments on every platform.
std::vector<Footprint> makeTimingFootprints(std::size_t count, std::uint32_t seed);

} // namespace host
