// Questions about the current shape's geometry. Sizes are measured on copies scaled to the scope
// size (scope axes, no rotation); angles and heights in world orientation.
#include "vm/Processor.h"

#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "shape/Shape.h"
#include "util/math/NumberConversions.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "vm/DerivationContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using util::Matrix;
using util::Mesh;

namespace {

// Returns a const reference, so the queries read the shape without changing it through this
// access.
const Shape& currentShape(const std::deque<std::unique_ptr<Shape>>& stack) {
    if (stack.empty())
        throw std::runtime_error("SPU: geometry query without a current shape");
    return *stack.back();
}

// A mesh with only loose edges or points is not empty. The shape tests below rely on this: they
// skip empty meshes but fail on meshes without faces.
bool isEmpty(const Mesh& mesh) {
    return mesh.faces.empty() && mesh.edges.empty() && mesh.points.empty();
}

// The size frame: the geometry scaled to the scope size, in scope axes.
Matrix<float> sizeFrame(const Shape& shape) {
    // The size matrix stands on the left, so a vertex is first brought into the scope and then
    // scaled.
    Matrix<float> z = shape.getSizeMatrix();
    z *= shape.geometry->getGeometryToScopeTrafo();
    return z;
}

// Area and orientation selectors name the component selectors of the same name.
constexpr std::int32_t COMP_ALL = 12;
// Indexed by area selector, with the component selector as the value. Entries 0 and 21 both hold
// COMP_ALL. The order also matters to compOfOrientation, which computes positions in this table.
constexpr std::int32_t AREA_TO_COMP[] = {12, 2,  6,  1,  3,  42, 20, 24, 19, 21, 22, 29, 23, 4,  11,
                                         41, 43, 44, 45, 46, 47, 12, 5,  35, 32, 30, 40, 31, 34, 33};

// Selectors outside the table count as all: 1 gives 2, while -1 and 30 give 12.
std::int32_t compOfArea(std::int32_t selector) {
    return selector >= 0 && selector < std::int32_t(std::size(AREA_TO_COMP)) ? AREA_TO_COMP[selector] : COMP_ALL;
}

// The orientation selectors are the area selectors without "all" (first) and "surface".
std::int32_t compOfOrientation(std::int32_t selector) {
    // There are 28 orientation selectors, two fewer than the table has entries.
    if (selector < 0 || selector > 27)
        return COMP_ALL;
    // Steps over entries 0 and 21. Selector 19 reads entry 20 and gives 47, while 20 reads entry
    // 22 and gives 5. The last one, 27, reads entry 29 and gives 33.
    return compOfArea(selector < 20 ? selector + 1 : selector + 2);
}

// The extreme coordinate of the faces' texture coordinates of one set, 0 after the error for a
// set outside 0 to 9.
double uvBound(Processor& processor, double set, int axis, bool maximum) {
    // In the default rounding mode ties go to the even number: 0.5 selects set 0 and 1.5 selects
    // set 2, while 9.5 becomes 10 and is rejected.
    const double rounded = std::nearbyint(set);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected as well.
    if (!(rounded >= 0.0 && rounded <= 9.0)) {
        processor.addError(L"Illegal uvset " + std::to_wstring(vm::d2i(rounded)) + L", returning 0!");
        return 0.0;
    }
    // The bounds start crossed over, so that any real coordinate lies below the minimum and above
    // the maximum.
    float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
    currentShape(processor.shapeStack).geometry->getUVBounds(static_cast<std::size_t>(rounded), axis, lo, hi);
    return maximum ? hi : lo;
}

} // namespace

double Processor::geometryAngle(std::int32_t selector) {
    return currentShape(shapeStack).getAngle(selector, derivationContext->initialShapeRotationMatrix);
}

double Processor::geometryHeight() {
    return currentShape(shapeStack).getHeight(derivationContext->initialShapeRotationMatrix);
}

double Processor::geometryArea() {
    return currentShape(shapeStack).getArea();
}

double Processor::geometryArea(std::int32_t selector) {
    return componentArea(compOfArea(selector));
}

bool Processor::geometryIsOriented(std::int32_t selector) {
    return anyComponentMatches(compOfOrientation(selector));
}

// True when at least one mesh has content and every face of such meshes passes. It measures the
// scaled copy because uneven scaling changes angles: a rhombus with diagonals 1 and 2 becomes a
// square when its short diagonal is doubled.
bool Processor::geometryIsRectangular(double toleranceDegrees) {
    const Shape& shape = currentShape(shapeStack);
    const Matrix<float> z = sizeFrame(shape);
    bool any = false;
    for (const auto& mesh : shape.geometry->meshes) {
        if (isEmpty(*mesh))
            continue;
        // Loose edges or points alone make the whole answer false, even if other meshes are
        // rectangular.
        if (mesh->faces.empty())
            return false;
        const std::unique_ptr<Mesh> scaled = mesh->createTransformedGeometryOnly(z);
        for (std::uint32_t f = 0; f < scaled->faces.size(); ++f)
            if (!scaled->isFaceRectangular(f, toleranceDegrees))
                return false;
        any = true;
    }
    return any;
}

// Follows the same rule as geometryIsRectangular: empty meshes are skipped, one failing mesh
// decides, and a geometry with no content is not planar.
bool Processor::geometryIsPlanar(double toleranceDegrees) {
    bool any = false;
    for (const auto& mesh : currentShape(shapeStack).geometry->meshes) {
        if (isEmpty(*mesh))
            continue;
        // Planarity is a property of the mesh itself, not of its stretched copy.
        if (mesh->faces.empty() || !mesh->hasPlanarFaces(static_cast<float>(toleranceDegrees)))
            return false;
        any = true;
    }
    return any;
}

// One concave mesh is enough, and a geometry without meshes is not concave.
bool Processor::geometryIsConcave() {
    const auto& meshes = currentShape(shapeStack).geometry->meshes;
    return std::any_of(meshes.begin(), meshes.end(), [](const auto& mesh) { return mesh->isConcave(); });
}

bool Processor::geometryIsClosedSurface() {
    return currentShape(shapeStack).geometry->isClosedSurface();
}

bool Processor::geometryIsInstanced() {
    const Shape& shape = currentShape(shapeStack);
    GeometryConverter& converter = derivationContext->geometryConverter;
    // Only a geometry the converter knows can be an asset's: asking first keeps the query from
    // adding a conversion of every changed geometry.
    if (!converter.contains(shape.geometry))
        return false;
    const std::shared_ptr<moxx::Geometry> converted = converter.convert(shape.geometry);
    // The null test comes first, so without a cache the answer is false and isCached is not
    // called.
    return derivationContext->cache != nullptr &&
           moxx::DataBackend::isCached(derivationContext->cache, mox::CT_GEOMETRY, converted->getURI());
}

// Counts the entries of each mesh's vertex list, so a position present in two meshes counts twice.
double Processor::geometryNVertices() {
    double count = 0.0;
    for (const auto& mesh : currentShape(shapeStack).geometry->meshes)
        count += static_cast<double>(mesh->vertices.size());
    return count;
}

double Processor::geometryNFaces() {
    return static_cast<double>(currentShape(shapeStack).geometry->getFaceCount());
}

// Relies on getFaceCount leaving hole faces out, while the face lists include them. A wall with
// two windows has three face entries and a count of 1, which gives 2 holes.
double Processor::geometryNHoles() {
    const CoreGeometry& geometry = *currentShape(shapeStack).geometry.get();
    std::size_t faces = 0;
    for (const auto& mesh : geometry.meshes)
        faces += mesh->faces.size();
    return static_cast<double>(faces - geometry.getFaceCount());
}

double Processor::geometryNEdges() {
    double count = 0.0;
    for (const auto& mesh : currentShape(shapeStack).geometry->meshes)
        count += static_cast<double>(mesh->getEdgeUseCounts()->size() + mesh->edges.size());
    return count;
}

// Adds up signed pyramids from the frame's origin to each face, each a third of height times area.
// For a cube of edge 2 with a corner at the origin, three faces have height 0 and three give 2 *
// 4, so 24 / 3 = 8. For an open surface the result depends on where the origin lies.
double Processor::geometryVolume() {
    const Shape& shape = currentShape(shapeStack);
    const Matrix<float> z = sizeFrame(shape);
    double volume = 0.0;
    for (const auto& mesh : shape.geometry->meshes) {
        const std::unique_ptr<Mesh> scaled = mesh->createTransformedGeometryOnly(z);
        double sum = 0.0;
        for (const Mesh::Polygon& face : scaled->faces) {
            // A face without vertices has no first vertex to measure the height from.
            if (face.vertexIndices.empty())
                continue;
            // All points of a flat face have the same distance along its normal, so the first
            // vertex stands for the face.
            const float height = util::Vector3<float>::dot(face.normal, scaled->vertices[face.vertexIndices[0]]);
            sum += static_cast<double>(height) * Mesh::computeFaceArea(scaled->vertices, face, face.normal);
        }
        // Signed: inward-facing geometry has a negative volume.
        volume += sum * (1.0 / 3.0);
    }
    return volume;
}

// Each mesh is measured by itself, so a border along which two meshes touch counts for both.
double Processor::geometryBoundaryLength() {
    const Shape& shape = currentShape(shapeStack);
    const Matrix<float> z = sizeFrame(shape);
    double length = 0.0;
    for (const auto& mesh : shape.geometry->meshes)
        length += mesh->createTransformedGeometryOnly(z)->getBoundaryLength();
    return length;
}

// Takes the largest of the meshes' lower heights, not the smallest. It starts at 0, so the result
// is never negative: 2 and 5 give 5, while -1 and -2 give 0.
double Processor::geometryLowerheight() {
    const Shape& shape = currentShape(shapeStack);
    const Matrix<float> z = sizeFrame(shape);
    float highest = 0.f;
    for (const auto& mesh : shape.geometry->meshes)
        highest = std::max(highest, mesh->createTransformedGeometryOnly(z)->getLowerHeight());
    return highest;
}

// Without an argument the texture bounds refer to set 0. Axis 0 is u and axis 1 is v, here and in
// the functions below.
double Processor::geometryUMin() {
    return uvBound(*this, 0.0, 0, false);
}
double Processor::geometryUMin(double set) {
    return uvBound(*this, set, 0, false);
}
double Processor::geometryUMax() {
    return uvBound(*this, 0.0, 0, true);
}
double Processor::geometryUMax(double set) {
    return uvBound(*this, set, 0, true);
}
double Processor::geometryVMin() {
    return uvBound(*this, 0.0, 1, false);
}
double Processor::geometryVMin(double set) {
    return uvBound(*this, set, 1, false);
}
double Processor::geometryVMax() {
    return uvBound(*this, 0.0, 1, true);
}
double Processor::geometryVMax(double set) {
    return uvBound(*this, set, 1, true);
}
