#pragma once

#include "util/math/Vector.h"
#include "util/poly2d/graph/PolygonPointTransformer.h"
#include "util/poly2d/multipolygon/MultiPolygon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace util::poly2d {

// One wanted piece: its area, or with `relative` a fraction of the total input area.
struct CutRequest {
    double area;
    bool relative;
};

// Split space: the direction becomes +x. TransformToSplitSpace0 maps p to (p.d, p.q) with
// q = (-d.y, d.x); TransformToSplitSpace also shifts by the origin o.
class TransformToSplitSpace0 : public PolygonPointTransformer {
public:
    explicit TransformToSplitSpace0(const Vector2<double>& direction) : d(direction) {}
    void setPolygon(const MultiPolygon& multiPolygon) override { polygon = &multiPolygon; }
    Vector2<double> transform(std::uint32_t vertex) const override;

protected:
    Vector2<double> d;
    const MultiPolygon* polygon = nullptr;
};

class TransformToSplitSpace final : public TransformToSplitSpace0 {
public:
    TransformToSplitSpace(const Vector2<double>& direction, const Vector2<double>& origin)
        : TransformToSplitSpace0(direction), o(origin) {}
    Vector2<double> transform(std::uint32_t vertex) const override;

private:
    Vector2<double> o;
};

// Cuts valid multipolygons into consecutive pieces of the requested areas by lines across the
// direction; the first piece lies before the first cut line. Pieces are appended (at most one per
// request; an empty list for a piece without faces) with, per output multipolygon, the index of
// the input multipolygon it comes from. False with a message on failure; pieces made so far stay.
bool AreaSplit(const MultiPolygonList& input, const Vector2<double>& direction, const std::vector<CutRequest>& cuts,
               std::vector<OwnedMultiPolygonList>& pieces, std::vector<std::uint32_t>& indices, std::wstring* message);

} // namespace util::poly2d
