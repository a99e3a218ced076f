#include "shape/Shape.h"

#include "util/materials/Shader.h"
#include "util/mesh/BasicCubeMesh.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/TrimPlane.h"
#include "util/meshops/ScopeBoundingBox.h"

namespace {

// The set every root starts from. It lives for the process, so its handles own nothing (an empty
// owner with a set pointer): copying and freeing a shape that still holds it writes no count
// shared by the workers, and a root costs no allocation for it.
const Shape::AttrIndexSetPtr& emptyAttrIndexSet() {
    static const AttributeStore::AttrIndexSet empty;
    static const Shape::AttrIndexSetPtr handle(std::shared_ptr<const void>(), &empty);
    return handle;
}

// v mod the stream's modulus. Streams keep the constant modulus, and a division by a constant is a
// multiplication, where one by the member is a division on every shape copy.
std::int32_t reduceSeed(std::int32_t v, std::uint32_t modulus) {
    if (modulus == RandomGenerator::MODULUS)
        return v % static_cast<std::int32_t>(RandomGenerator::MODULUS);
    return v % static_cast<std::int32_t>(modulus);
}

} // namespace

Shape::Shape()
    : geometry(getDefaultGeometry()), material(util::Shader::getEmptyShader()), attrIndexSet(emptyAttrIndexSet()) {}

Shape::Shape(const Shape& source, bool successor) : Shape(source, successor, &source.trimPlanes) {}

Shape::Shape(const Shape& source, bool successor, WithoutTrimPlanes) : Shape(source, successor, nullptr) {}

Shape::Shape(const Shape& source, bool successor, const TrimPlanes* planes)
    : scopeSize(source.scopeSize), scopeTranslation(source.scopeTranslation), scopeRotation(source.scopeRotation),
      pivotPosition(source.pivotPosition), pivotOrientation(source.pivotOrientation),
      projectionMatrices(source.projectionMatrices), geometry(source.geometry), material(source.material),
      trimPlanes(planes != nullptr ? *planes : TrimPlanes()), trimHorizontal(source.trimHorizontal),
      trimVertical(source.trimVertical), compSel(source.compSel), compIndex(source.compIndex),
      compTotal(source.compTotal), splitIndex(source.splitIndex), splitTotal(source.splitTotal),
      attrIndexSet(source.attrIndexSet), ruleIndex(source.ruleIndex) {
    if (successor)
        seedAsSuccessorOf(source);
    else
        random.seed = random.state = reduceSeed(source.random.seed, random.modulus);
}

void Shape::seedAsSuccessorOf(const Shape& source) {
    // The source's stream moves on, so the next successor gets the next seed.
    source.random.next();
    const auto v = static_cast<std::int32_t>((static_cast<std::uint32_t>(source.random.state) + 188179u) %
                                             RandomGenerator::MODULUS);
    random.seed = random.state = reduceSeed(v, random.modulus);
}

void Shape::becomeOwnSuccessor() {
    random.next();
    const auto v =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(random.state) + 188179u) % RandomGenerator::MODULUS);
    random = RandomGenerator();
    random.seed = random.state = reduceSeed(v, random.modulus);
    hasSpareDeviate = 0;
    spareDeviate = 0.0;
    id = 0;
    derivationState = DERIVATION_PENDING;
    ruleArguments.clear();
    parent = nullptr;
    children.clear();
    depth = -1;
}

Shape::~Shape() = default;

void Shape::getScopeBoundingBox(util::AABB<float>& box, util::BasicCubeMesh& cube) const {
    util::computeScopeBoundingBox(pivotPosition, pivotOrientation, getScopeMatrix(), cube, box);
}
