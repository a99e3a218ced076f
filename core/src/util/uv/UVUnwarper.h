#pragma once

#include "util/math/Matrix.h"
#include "util/math/Vector.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <map>

class CoreGeometry;

namespace util {

class Mesh;

// Measures a geometry along one texture coordinate (u or v) of one set: every triangle covers an
// interval of that coordinate with some scene length per coordinate unit; the intervals are cut
// into disjoint pieces with averaged scales and laid end to end, starting at 0. Built on the stack
// of one builtin call; it never changes the geometry.
class UVUnwarper {
public:
    class RangeCollector {
    public:
        struct Range {
            float start;
            float end;
            float scaleSum; // of the triangles covering the piece
            std::int32_t count;
            float unwarpedStart = FLT_MAX;
            float unwarpedEnd = -FLT_MAX;
        };

        virtual ~RangeCollector() = default;

        // Merges [lo, hi] with the given length scale into the pieces: overlaps are cut apart and
        // summed; pieces not longer than 1e-8 are dropped.
        void addRange(float lo, float hi, float scale);

        // Pairwise disjoint pieces by start; after construction each knows its unwarped extent.
        std::map<float, Range> ranges;
        // 0 and the total unwarped length, or +FLT_MAX and -FLT_MAX when nothing was collected.
        float min = FLT_MAX;
        float max = -FLT_MAX;

    private:
        void store(float start, float end, float scaleSum, std::int32_t count);
    };

    // sizeMatrix is the shape's size matrix; v false measures u, true measures v.
    UVUnwarper(const CoreGeometry& geometry, const Matrix<float>& sizeMatrix, std::size_t set, bool v);
    virtual ~UVUnwarper() = default;

    // Adds the triangles of the mesh (in the unwarper's space) that carry coordinates of the set.
    void addMesh(const Mesh& mesh, std::size_t set, bool v);

    bool isEmpty() const { return collector.min > collector.max; }
    float length() const { return isEmpty() ? 0.f : collector.max - collector.min; }

    // The texture coordinate of an unwarped position, clamped to the range: within the first piece
    // whose unwarped end reaches it (gaps have no length). The position itself for an empty range.
    float toTextureCoordinate(float unwarped) const;

    RangeCollector collector;
};

// The derivative of position with respect to u (v false) or v over a triangle; zero when its
// texture-coordinate area is below 1e-8.
Vector3<float> computeUVGradient(bool v, const Vector2<float> uvs[3], const Vector3<float> positions[3]);

// The scene length per coordinate unit: the gradient along the triangle's line of constant other
// coordinate.
float computeIsoLineScale(bool v, const Vector2<float> uvs[3], const Vector3<float> positions[3],
                          const Vector3<float>& gradient);

} // namespace util
