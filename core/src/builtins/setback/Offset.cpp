// offset: every face (with its holes) replaced by its offset outline, worked in the face's own
// plane by the straight-skeleton engine; and the hole-structure report shared with the roofs.
#include "builtins/setback/SetbackFace.h"

#include "builtins/split/SplitNode.h"
#include "shape/Shape.h"
#include "util/cgal/SkeletonOps.h"
#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/FaceFrames.h"
#include "util/mesh/PlanarFaceFrame.h"
#include "vm/ProcRunCache.h"
#include "vm/Processor.h"

#include <cmath>
#include <string>

namespace {

using util::Mesh;

// Result codes of offsetPolygons. The callers warn on FAILED alone and filter faces after REPLACED
// alone; TOO_SMALL leaves the shape as it was, without a message.
constexpr int REPLACED = 0;
constexpr int FAILED = -1;
constexpr int TOO_SMALL = -2;

// OffsetSelector all, border, inside as component classes of the face filter.
constexpr std::int32_t CLASS_ALL = 12;
constexpr std::int32_t CLASS_BORDER = 13;
constexpr std::int32_t CLASS_INSIDE = 14;

// Each byte becomes one wide character with no decoding, so the input is expected to be ASCII.
std::wstring widened(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// The offset of face f of the scope-frame copy w (with its holes), back in the scope frame with
// the face's attributes; null when the engine gives none.
std::unique_ptr<Mesh> offsetFace(util::Triangulator& triangulator, const Mesh& w, const Mesh::HoleMap& holeMap,
                                 std::uint32_t f, double d) {
    // The extracted mesh has the outer face at index 0 and its holes after it, which is why the
    // frame and the normal below are both taken from face 0.
    const std::unique_ptr<Mesh> e = Mesh::extractFaceWithHoles(w, holeMap, f);
    // Taken from the face while it is still in the scope frame, because the attributes are
    // transferred only after the result has been turned back into that frame.
    const util::PlanarFaceFrame frame(triangulator, *e, 0);
    util::Matrix<float> r;
    util::makeFrameFromNormal(r, e->faces[0].normal, 0);
    const Mesh flat(*e, r);
    const Mesh::HoleMap flatHoles(flat.holes);
    std::unique_ptr<Mesh> o = cgal::offsetMesh(flat, flatHoles, d);
    if (!o)
        return nullptr;
    // The transpose of a rotation is its inverse, so this undoes the turn into the face plane. It
    // has to come before the attribute transfer, whose frame was built from the unrotated face.
    o->transform(util::transposedRotation(r));
    util::MeshAttributeTransfer(frame, o);
    return o;
}

} // namespace

// Builds the new meshes aside and replaces the shape's geometry only at the end, so a FAILED or
// TOO_SMALL return leaves the shape unchanged. Problems with one face are warned about and
// skipped, and the other faces still get their offset.
int offsetPolygons(Processor& p, Shape& s, double d) {
    if (!s.hasGeometryElements()) {
        p.addWarning(L"offsetPolygons failed (empty geometry).");
        return FAILED;
    }
    // The magnitude is tested, so both signs are allowed: 0.0005 and -0.0005 both fall under the
    // tolerance of 0.0008 and count as no offset.
    if (std::fabs(d) < setback::TOLERANCE)
        return TOO_SMALL;
    util::Matrix<float> t;
    // Size matrix times geometry-to-scope, so the distance is measured in scope units and not in
    // those of the stored geometry.
    util::Matrix<float>::multiply(t, s.getSizeMatrix(), s.geometry->getGeometryToScopeTrafo());
    CoreGeometry::MeshList kept;
    for (const std::unique_ptr<Mesh>& m : s.geometry->meshes) {
        if (m->faces.empty()) {
            p.addWarning(L"offset operation failed (no faces found).");
            continue;
        }
        Mesh w(*m, t);
        // Has to run before the hole map is built, since the repair can remove hole entries or
        // invert holes in this copy.
        p.reportHoleRepair(w);
        auto result = std::make_unique<Mesh>(m->name);
        const Mesh::HoleMap holeMap(w.holes);
        for (std::uint32_t f = 0; f < w.faces.size(); ++f) {
            const std::size_t n = w.faces[f].vertexIndices.size();
            if (n < 3) {
                p.addWarning(L"offsetPolygons failed (invalid Polygon - only " + std::to_wstring(n) + L" vertices).");
                continue;
            }
            // A hole is offset together with its outer face, so it gets no turn of its own.
            if (holeMap.findOuterFace(f) != Mesh::HOLE_END)
                continue;
            std::unique_ptr<Mesh> o;
            try {
                o = offsetFace(p.scratch->getTriangulator(), w, holeMap, f, d);
            } catch (const cgal::SkeletonTooDenseRT& e) {
                p.addWarning(L"offsetPolygons failed (" + widened(e.what()) + L").");
                continue;
            }
            if (!o) {
                p.addWarning(L"offsetPolygons failed (polygon is complex).");
                continue;
            }
            result->append(*o, true);
        }
        // A mesh whose faces all failed is dropped; only when no mesh is left does the whole
        // operation fail.
        if (!result->isEmpty())
            kept.push_back(std::move(result));
    }
    if (kept.empty())
        return FAILED;
    s.setGeometry(CoreGeometryRef(new CoreGeometry("Offset Polygons", std::move(kept))));
    s.adaptScopeToGeometry();
    return REPLACED;
}

void Processor::offset(double distance) {
    if (offsetPolygons(*this, *shapeStack.back(), distance) == FAILED)
        addWarning(L"Rule '" + widened(getCurrentRuleName()) + L"': offset failed.");
}

void Processor::offset(double distance, std::int32_t selector) {
    // Selector 1 is border and 2 is inside; any other value means all.
    const std::int32_t kind = selector == 1 ? CLASS_BORDER : selector == 2 ? CLASS_INSIDE : CLASS_ALL;
    registerLabeledShape(L"");
    const int rc = offsetPolygons(*this, *shapeStack.back(), distance);
    // TOO_SMALL reaches neither branch: no warning is given and no faces are filtered, whatever
    // the selector.
    if (rc == FAILED)
        addWarning(L"Rule '" + widened(getCurrentRuleName()) + L"': offset failed.");
    else if (rc == REPLACED)
        keepFaces(kind);
}

// Repairs the mesh in place and reports the three counts in one error; a mesh that needed no
// repair produces no message.
void Processor::reportHoleRepair(util::Mesh& mesh) {
    std::uint64_t illegal = 0, outside = 0, inverted = 0;
    mesh.repairHoles(illegal, outside, inverted, true);
    if (illegal == 0 && outside == 0 && inverted == 0)
        return;
    std::wstring text = L"Mesh '";
    if (!mesh.name.empty())
        text += widened(mesh.name) + L")";
    text += L"' contained: ";
    if (illegal > 0)
        text += std::to_wstring(illegal) + L" illegal hole structure entries (removed); ";
    if (outside > 0)
        text += std::to_wstring(outside) + L" hole(s) outside its boundary (removed); ";
    if (inverted > 0)
        text += std::to_wstring(inverted) + L" hole(s) with wrong vertex order (inverted); ";
    addError(text);
}
