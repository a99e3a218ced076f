#pragma once

#include "shape/ProjectionMatrixList.h"
#include "shape/RuleArguments.h"
#include "shape/ShapeChildren.h"
#include "shape/ShapeSlabs.h"
#include "shape/TrimPlaneList.h"
#include "util/materials/Material.h"
#include "util/math/AABB.h"
#include "util/math/Matrix.h"
#include "util/math/RandomGenerator.h"
#include "util/math/Vector.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"
#include "values/AttributeStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CoreGeometry;
struct FaceTrimPlaneInputs;
struct PiecePlacement;

namespace util {
class BasicCubeMesh;
class TrimPlane;
} // namespace util

// The state record the rule machine derives: every node of a shape tree is one Shape. Scope and
// pivot place the shape in the object space of its derivation (mesh space -> unit scope through
// the geometry's fit box -> pivot space through the scope matrix -> object space through the
// pivot matrix). Geometry, material handles, trim planes, projection matrices and the attribute
// index set are shared between copies and replaced, never changed in place, when a shape changes
// them (the geometry is copied on its first change).
class Shape {
public:
    using TrimPlanePtr = TrimPlaneList::TrimPlanePtr;
    using TrimPlanes = TrimPlaneList;
    using AttrIndexSetPtr = std::shared_ptr<const AttributeStore::AttrIndexSet>;

    static constexpr std::int32_t DERIVATION_DERIVED = 0;
    static constexpr std::int32_t DERIVATION_PENDING = 1;
    static constexpr std::int32_t DERIVATION_LEAF = 2;

    // The root form: unit scope at the origin, the default geometry, the empty shader's
    // material, seed and state 1234, indices -1.
    Shape();
    // A copy that shares geometry, material, trim planes, projection matrices and attribute index
    // set. A successor advances the source's random stream and is seeded from its new state; a
    // plain copy starts afresh at the source's seed. Tree links, id, rule arguments and depth start empty.
    Shape(const Shape& source, bool successor);
    // The same copy without the source's trim planes (a component piece makes its own).
    struct WithoutTrimPlanes {};
    Shape(const Shape& source, bool successor, WithoutTrimPlanes);
    // Seeds this shape as the successor copy of source does, stepping source's stream.
    void seedAsSuccessorOf(const Shape& source);
    // Turns a shape outside any tree into the successor copy of itself, without the copy: its
    // stream steps and seeds a fresh one, and what a copy starts empty is emptied.
    void becomeOwnSuccessor();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    ~Shape();
    static void* operator new(std::size_t size) { return shapeslabs::allocate(size); }
    static void operator delete(void* block) noexcept { shapeslabs::release(block); }

    // The process-wide geometry of new root shapes, made once.
    static CoreGeometry* getDefaultGeometry();

    // Matrices (ShapeMatrices.cpp).
    // scale(scopeSize), each component kept at least 1e-5 away from 0 (0 and -0 give +1e-5).
    util::Matrix<float> getSizeMatrix() const;
    // translate(scopeTranslation) * rotate(scopeRotation) * size matrix.
    util::Matrix<float> getScopeMatrix() const;
    // pivot matrix * scope matrix.
    util::Matrix<float> getPivotScopeMatrix() const;
    util::Matrix<float> getPivotMatrix() const;
    static util::Matrix<float> makePivotMatrix(const util::Vector3<float>& position,
                                               const util::Vector3<float>& orientation);
    // translate(scopeTranslation) * rotate(scopeRotation): pivot space without the scope size.
    util::Matrix<float> getScopePlacement() const;
    // Moves the scope origin by v given in the scope's axes.
    void translateLocal(const util::Vector3<float>& v);

    // Geometry and scope edits that keep the geometry in place (ShapeScopeEdits.cpp).
    // The shape holds the given geometry instead of its own (one reference each way).
    void setGeometry(const CoreGeometryRef& newGeometry);
    // Some mesh has a face, an edge or a point.
    bool hasGeometryElements() const;
    void adaptScopeToGeometry();
    // Scope-space copies (scaled by the scope size) of every mesh, empty ones included, for the
    // component split; out is cleared and stays empty without geometry elements
    // (builtins/comp/ComponentMeshes.cpp).
    void getComponentMeshes(std::vector<std::unique_ptr<util::Mesh>>& out) const;
    void rotateScope(float dx, float dy, float dz);
    void mirrorScope(bool mx, bool my, bool mz);
    void transformTrimPlanes(const util::Matrix<float>& oldPivotMatrix);

    // Alignments of pivot and scope (ShapeAlignAxes.cpp, ShapeAlignBBox.cpp,
    // ShapeAlignGeometry.cpp). A is the derivation's initial-shape rotation.
    void alignScopeToAxes(const util::Matrix<float>& a);
    // Codes 0 ... 10; util::RuntimeErrorST "unsupported axis!" for others, nothing changed.
    void alignScopeToAxis(int code, const util::Matrix<float>& a);
    // Pair codes 0 ... 5 ("xy", "yx", "xz", "zx", "yz", "zy"); others change nothing.
    void alignScopeToGeometryBBox(int pair);
    bool alignScopeToGeometry(int up, int mode, int face, int edge, const util::Matrix<float>& world,
                              bool useScopeFrame);

    // Frames on a face, an edge or a point (ShapeFaceFrame.cpp, ShapeEdgePointFrames.cpp,
    // ShapeRoofFrame.cpp). Convention 2: normal on z; 1: normal on y; -1, -2 mirrored.
    bool setScopeFromFace(const util::Mesh& mesh, const util::Matrix<float>& m, const util::Mesh::Polygon& face,
                          std::size_t corner, int convention, float extraDepth,
                          const util::Matrix<float>* cofactors = nullptr);
    // The same frame on the face's corners already placed by m (n of them), with its normal in
    // mesh space.
    bool setScopeFromCorners(const util::Vector3<float>* corners, std::size_t n, const util::Matrix<float>& m,
                             const util::Vector3<float>& faceNormal, std::size_t corner, int convention,
                             float extraDepth, const util::Matrix<float>* cofactors = nullptr);
    bool setScopeFromEdge(const util::Mesh::VertexList& vertices, const util::Matrix<float>& m,
                          const util::Mesh::Polygon& edge, int convention);
    bool setScopeFromPoint(const util::Mesh::VertexList& vertices, const util::Matrix<float>& m,
                           const util::Mesh::Polygon& point, bool useCurrentPivot, int convention);
    void buildFrameFromNormal(const util::Vector3<float>& normal, util::Vector3<float>& outAngles,
                              util::Matrix<float>* outMatrix) const;
    bool roofFrame(const util::Mesh& mesh, std::size_t faceIndex, const util::Matrix<float>& m,
                   std::vector<util::Vector3<float>>& points, float signedDepth);

    // Normal deviates from the shape's own stream (ShapeNormalRand.cpp): the polar method with one
    // cached deviate, and a deviate redrawn until it lies on the scope axis of the given extent
    // (0 for an extent within 1e-8; a runtime error after 10000 redraws).
    double normalRand(double mean, double stddev);
    float normalRandInScope(float extent, float mean, float stddev);

    // Shapes on polygons (ShapeFromLot.cpp, ShapeFromPolygon.cpp, ShapeTrimPlanes.cpp).
    void initFromLot();
    // A successor on a face, edge or point of mesh (given in this shape's scope placement), or
    // null for a degenerate piece. util::RuntimeErrorST for a polygon without corners. A face
    // piece gets trim planes when trimPlaneInputs are given with a size above 0: mesh is then one
    // of their meshes and polygon its face polygonIndex, and the planes are made on first read.
    // placement, when given, is this shape's piecePlacement().
    std::unique_ptr<Shape> polyToShape(const util::Mesh& mesh, const util::Mesh::Polygon& polygon,
                                       std::size_t polygonIndex,
                                       const std::shared_ptr<FaceTrimPlaneInputs>& trimPlaneInputs,
                                       const PiecePlacement* placement = nullptr);
    PiecePlacement piecePlacement() const;
    // The face with its holes, every corner a vertex of its own, in the pivot space of q.
    // placedCorners, when given, are the face's own corners already placed by m.
    static std::unique_ptr<util::Mesh> extractFaceInPivotSpace(const util::Mesh& mesh, std::size_t faceIndex,
                                                               const util::Matrix<float>& q,
                                                               const util::Matrix<float>& m,
                                                               const util::Vector3<float>& pivotPosition,
                                                               const util::Vector3<float>* placedCorners = nullptr);
    // The plane along the edge from vs to ve between the face and its neighbour, made in plane;
    // false (plane left empty) without one. The face's normals move by cofactors, the cofactor
    // matrix of k.
    static bool makeEdgeTrimPlane(const util::Mesh& mesh, std::size_t faceIndex, std::uint32_t vs, std::uint32_t ve,
                                  const util::Matrix<float>& k, const util::Matrix<float>& cofactors, float size,
                                  util::MeshConnectivityCache& connectivityCache,
                                  std::optional<util::TrimPlane>& plane);

    // Every face becomes a solid (ShapeExtrude.cpp). Modes: 0, 1, 3 along the world x, y, z
    // axis carried into pivot space by (world * pivot)^-1, 2 to a flat top along world y, 4 along
    // each face's normal, 5 along the vertex normals. False, with the text in errorOut and the
    // shape unchanged, when no mesh has a face.
    bool extrude(double distance, const util::Matrix<float>& world, std::wstring* errorOut, unsigned int mode);

    // Normals and windings of the whole geometry, made unique first (ShapeNormals.cpp).
    void softenNormals(double creaseAngleDegrees);
    void invertFaces();

    // Texture coordinates of one set (ShapeUVs.cpp). The geometry is made unique first; every
    // coordinate of the set counts, referenced or not, and the factors are taken in single precision.
    // The projection list grows with identities up to the set before the matrix is stored.
    void setProjectionMatrix(std::size_t set, const util::Matrix<float>& matrix);
    void translateUVs(std::size_t set, double du, double dv);
    void scaleUVs(std::size_t set, double su, double sv);
    // False when some mesh fails, with the last failure's text in error; meshes normalised before
    // it stay so.
    bool normalizeUVs(std::size_t set, util::Mesh::UVNormalization mode, bool collective, std::wstring& error);

    // Pivot on a scope corner (ShapeSetPivot.cpp): axis map 1 xyz, 2 yzx, 3 (and others) zxy.
    void setPivot(int axisMap, int corner);

    // Fitting an inserted geometry (ShapeInsertGeometry.cpp): scope axes under 1e-4 take their
    // size from the asset extent and the set axes' stretch; the asset's own origin then stays at
    // the scope origin on those axes.
    void insertGeometry(const util::Vector3<float>& assetSize);
    // Cuts the geometry by the applicable trim planes and refits the scope to what is left; a
    // geometry cut away completely becomes one empty mesh "empty asset after trim" with scope
    // size 0 (ShapeTrim.cpp). The one place that calls the mesh trim engine.
    void trim();

    // World measures (ShapeWorldMeasures.cpp), with the initial shape's origin rotation: the
    // vertical extent of the meshes' boxes, and for selector 0 the largest slope of the primary
    // polygons, 1 its azimuth from -z, 2 its zenith (others -1), in degrees.
    double getHeight(const util::Matrix<float>& originRotation) const;
    double getAngle(int selector, const util::Matrix<float>& originRotation) const;

    // Surface area of the geometry scaled by the scope size, without rotation or translation
    // (ShapeArea.cpp).
    double getArea() const;

    // The box the scope occupies, computed on a work cube.
    void getScopeBoundingBox(util::AABB<float>& box, util::BasicCubeMesh& cube) const;
    AttrIndexSetPtr getAttrIndexSet() const { return attrIndexSet; }

    util::Vector3<float> scopeSize{1.f, 1.f, 1.f};
    util::Vector3<float> scopeTranslation{0.f, 0.f, 0.f};
    util::Vector3<float> scopeRotation{0.f, 0.f, 0.f};
    util::Vector3<float> pivotPosition{0.f, 0.f, 0.f};
    util::Vector3<float> pivotOrientation{0.f, 0.f, 0.f};
    ProjectionMatrixList projectionMatrices;
    CoreGeometryRef geometry;
    util::Material material;
    TrimPlanes trimPlanes;
    bool trimHorizontal = false;
    bool trimVertical = true;
    std::int32_t compSel = -1;
    std::int32_t compIndex = -1;
    std::int32_t compTotal = -1;
    std::int32_t splitIndex = -1;
    std::int32_t splitTotal = -1;
    // Successor copies step the source's stream, so copies of a const source still change it.
    mutable RandomGenerator random;
    // The spare deviate of the polar method (ShapeNormalRand.cpp); empty in every copy.
    std::int32_t hasSpareDeviate = 0;
    double spareDeviate = 0.0;
    AttrIndexSetPtr attrIndexSet;
    std::int32_t id = 0;
    std::int32_t ruleIndex = -1;
    std::int32_t derivationState = DERIVATION_PENDING;
    RuleArguments ruleArguments;
    Shape* parent = nullptr;
    ShapeChildren children;
    std::int32_t depth = -1;

private:
    // The copies above; trimPlanes, when given, are the copy's planes.
    Shape(const Shape& source, bool successor, const TrimPlanes* trimPlanes);
    // Re-seats pivot and scope in the rotation rn (with angles rnAngles), keeping the geometry in
    // place; pOld and x are the pivot matrix and object transform from before the alignment.
    void reseat(const util::Matrix<float>& rn, const util::Vector3<float>& rnAngles, const util::Matrix<float>& pOld,
                const util::Matrix<float>& x, bool alwaysWithGeometry);
    // The planes along the edges of a face that it shares with neighbours, limited and cut at
    // reflex corners of a concave face (ShapeTrimPlanes.cpp).
    static TrimPlanes makeFaceTrimPlanes(const util::Mesh& mesh, const util::Mesh::Polygon& polygon,
                                         std::size_t polygonIndex, const util::Matrix<float>& newPivot,
                                         const util::Matrix<float>& m, float size,
                                         util::MeshConnectivityCache& connectivityCache);
    // The planes makeFaceTrimPlanes gives for face polygonIndex of mesh, made when first read.
    class PendingFaceTrimPlanes;
    static TrimPlanes pendingFaceTrimPlanes(std::shared_ptr<FaceTrimPlaneInputs> inputs, const util::Mesh& mesh,
                                            std::size_t polygonIndex, const util::Matrix<float>& newPivot,
                                            const util::Matrix<float>& m);
    // Takes a trimmed geometry given in the scope's unscaled space: the scope moves onto its box,
    // negative sizes keep their sign, and an odd number of them mirrors the geometry to match.
    void fitScopeToTrimmedGeometry(CoreGeometryRef trimmed);
    // The geometry replaced by a copy transformed by m.
    void replaceGeometryTransformed(const util::Matrix<float>& m);
};
