#pragma once

#include "rules/LBC.h"
#include "util/math/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class Processor;
class Shape;
namespace util {
class Mesh;
}

// Kinds of the initial shape's footprint edges; 3 to 6 are also the street selector codes that
// ask for them.
enum StreetEdgeKind : std::int32_t { STREET_UNSET = 0, STREET_FRONT = 3, STREET_BACK = 4, STREET_LEFT = 5,
                                     STREET_RIGHT = 6 };

struct StreetEdge {
    std::int32_t kind = STREET_UNSET;
    util::Vector3<float> normal; // unit outward normal, in the face's plane
};

// The street edge classification of the initial shape for one rule prefix, made once by the
// derivation context with the prefix's street-width function: every footprint edge with a
// positive width faces a street (front), the edges walked to from it on either side while they
// turn less than 135 degrees from its direction are its left and right sides, the rest are back
// edges. Read-only after construction, so any worker may ask it.
class InitialShapeSelectors {
public:
    // Runs the street-width function on the processor once per edge of every face (indices
    // restart at 0 in each face). Failures of the function propagate.
    InitialShapeSelectors(const Shape& initialShape, Processor& processor, const LBC::RuleMethod& streetWidthMethod);
    InitialShapeSelectors(const InitialShapeSelectors&) = delete;
    InitialShapeSelectors& operator=(const InitialShapeSelectors&) = delete;
    virtual ~InitialShapeSelectors();

    // Whether a unit normal (object coordinates) faces what the street selector code asks for:
    // 1 streetSide, 2 noStreetSide, 3 street$front, 4 street$back, 5 street$left, 6 street$right,
    // 7 street$side (the Comp value minus 40). A nearly horizontal normal matches nothing, before
    // the code is looked at; any other code is std::runtime_error "Illegal street selector!".
    bool matches(std::int32_t code, const util::Vector3<float>& normal) const;

private:
    void markSideEdges(std::vector<StreetEdge>& faceEdges, std::size_t face, const util::Vector3<float>& front,
                       std::size_t start, bool backwards) const;
    bool nearestEdgeHasKind(const util::Vector3<float>& normal, std::int32_t kind) const;
    bool anyEdgeWithin(const util::Vector3<float>& normal, bool front) const;
    util::Vector3<float> edgeDirection(std::size_t face, std::size_t edge) const;
    util::Vector3<float> inFacePlane(const util::Vector3<float>& normal, std::size_t face) const;

    std::unique_ptr<util::Mesh> mesh; // the initial shape's faces in object coordinates
    std::vector<std::vector<StreetEdge>> edges; // per face, edge i from vertex i to vertex i + 1
};
