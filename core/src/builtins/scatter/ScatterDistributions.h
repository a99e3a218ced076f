#pragma once

// The point distributions of scatter. Points are in the shape's object coordinates (the space of
// its scope position); every random number comes from the shape's own stream. Each clears and
// fills the lists and returns false after reporting a failure through the processor.

#include "util/math/Vector.h"

#include <cstdint>
#include <vector>

class Processor;
class Shape;

namespace util {
class Mesh;
}

namespace scatter {

enum Domain : std::int32_t { SCOPE = 0, SURFACE = 1, VOLUME = 2 };
enum Mean : std::int32_t { BACK = 0, BOTTOM = 1, CENTER = 2, FRONT = 3, LEFT = 4, RIGHT = 5, TOP = 6 };
enum Scale : std::int32_t { ABS = 0, REL = 1, FLT = 2, RATIO = 3 };

using Points = std::vector<util::Vector3<float>>;

// Candidates of one point that the uniform volume distribution draws before it gives up.
constexpr int MAX_VOLUME_CANDIDATES = 10000;

bool distributeInScopeUniform(Shape& shape, std::uint64_t count, Points& positions);
bool distributeOnSurfaceUniform(Processor& p, Shape& shape, std::uint64_t count, Points& positions, Points& normals);
bool distributeInVolumeUniform(Processor& p, Shape& shape, std::uint64_t count, Points& positions);
bool distributeNormal(Processor& p, Shape& shape, std::int32_t domain, std::int32_t mean, std::int32_t scale,
                      float stddev, std::uint64_t count, Points& positions, Points& normals);

// The nearest point of a triangle mesh (each face a triangle with its normal) and that
// triangle's normal: a hit along the normal first, else the nearest edge point.
void findClosestPointOnTriangles(const util::Mesh& triangles, const util::Vector3<float>& p,
                                 util::Vector3<float>& outPoint, util::Vector3<float>& outNormal);

} // namespace scatter
