#pragma once

#include "util/math/Vector.h"

#include <cstdint>

namespace util {

// An axis-aligned rectangle; callers may keep further fields behind the four.
struct Rect2f {
    float minX, minY, maxX, maxY;
};

// Outcode bits: a point within the tolerance of a side counts as beyond it, so 0 means strictly
// inside by more than the tolerance.
enum RectOutcode : std::uint8_t { OUT_BOTTOM = 1, OUT_RIGHT = 2, OUT_TOP = 4, OUT_LEFT = 8 };

std::uint8_t computeRectOutcode(const Rect2f& rect, const Vector2<float>& p, float tolerance);

// True when the segment p-q stays clear of the rectangle's interior, given both endpoints'
// outcodes; its crossings are tested with the tolerance 8e-4.
bool segmentMissesRect(const Rect2f& rect, const Vector2<float>& p, const Vector2<float>& q, std::uint8_t outcodeP,
                       std::uint8_t outcodeQ);

} // namespace util
