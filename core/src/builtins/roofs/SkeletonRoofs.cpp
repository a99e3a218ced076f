// Skeleton roofs: every outer face of every mesh, laid flat in its own frame, gets the straight
// skeleton roof of its outline and holes; the reversed input faces close each body from below.
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "util/cgal/SkeletonOps.h"
#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/FaceFrames.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

using util::Matrix;
using util::Mesh;
using V = util::Vector3<float>;

// Vertices, faces and hole table of one part of an output mesh.
struct Lists {
    Mesh::VertexList vertices;
    Mesh::PolygonList faces;
    Mesh::IndexList holes;

    // Appends the faces of `mesh` (vertices, faces and hole entries renumbered behind ours).
    void append(const Mesh& mesh) {
        // Both offsets are taken before anything is inserted. With 4 vertices already here, index
        // 0 of the incoming mesh becomes 4.
        const auto vertexOffset = static_cast<std::uint32_t>(vertices.size());
        const auto faceOffset = static_cast<std::uint32_t>(faces.size());
        vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
        for (const Mesh::Polygon& f : mesh.faces) {
            faces.push_back(bareFace(f));
            for (std::uint32_t& i : faces.back().vertexIndices)
                i += vertexOffset;
        }
        // HOLE_END is a marker and not a face index, so it must stay as it is while the real
        // entries move behind our faces.
        for (const std::uint32_t h : mesh.holes)
            holes.push_back(h == Mesh::HOLE_END ? h : h + faceOffset);
    }

    // The face's corners and normal only.
    static Mesh::Polygon bareFace(const Mesh::Polygon& f) {
        // Texture and normal indices are left behind on purpose of the lists: these carry no
        // tables that such indices could refer to.
        Mesh::Polygon p(f.vertexIndices);
        p.normal = f.normal;
        return p;
    }
};

// The values double as indices into the three-part array that roof2 fills and sortRoofFaces
// appends to.
enum Category { BASE = 0, ROOF = 1, GABLE = 2 };

bool isGableKind(cgal::RoofKind kind) {
    return kind == cgal::RoofKind::Gable || kind == cgal::RoofKind::GableLevelled;
}

// A mesh with only edges or points still counts here; roof2 then passes on its vertices without
// any faces.
bool hasElements(const Mesh& m) {
    return !m.faces.empty() || !m.edges.empty() || !m.points.empty();
}

// The roof faces of a mesh with two or more outer faces, sorted into roof and gable categories;
// a gable face gets vertices of its own so that coinciding walls of neighbours can cancel.
void sortRoofFaces(const Mesh& roof, const std::vector<std::uint32_t>& gableFaces, bool gables, Lists (&parts)[3]) {
    Lists& roofPart = parts[ROOF];
    // Taken before the insert, so that the faces of this roof point at their own vertices and not
    // at those of roofs sorted in earlier.
    const auto offset = static_cast<std::uint32_t>(roofPart.vertices.size());
    roofPart.vertices.insert(roofPart.vertices.end(), roof.vertices.begin(), roof.vertices.end());
    std::size_t cursor = 0;
    for (std::uint32_t k = 0; k < roof.faces.size(); ++k) {
        Mesh::Polygon p = Lists::bareFace(roof.faces[k]);
        // One cursor walks the gable list alongside the faces, which relies on the list being in
        // ascending face order. An entry out of order would block every match after it.
        if (gables && cursor < gableFaces.size() && gableFaces[cursor] == k) {
            ++cursor;
            Lists& gable = parts[GABLE];
            // Each corner gets a fresh copy, even if another face uses the same vertex. With 8
            // gable vertices present, a triangle gets the indices 8, 9 and 10.
            for (std::uint32_t& i : p.vertexIndices) {
                gable.vertices.push_back(roof.vertices[i]);
                i = static_cast<std::uint32_t>(gable.vertices.size() - 1);
            }
            gable.faces.push_back(p);
        } else {
            for (std::uint32_t& i : p.vertexIndices)
                i += offset;
            roofPart.faces.push_back(p);
        }
    }
}

} // namespace

// Replaces the current shape's geometry by roofs over all its outer faces. Each failure after the
// stack check adds a warning and returns false before setGeometry is reached, so the shape keeps
// its old geometry and scope.
bool Processor::roof2(unsigned kind, double value, bool byHeight, double overhang, double gableOverhang) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: roof without a current shape");
    Shape& shape = *shapeStack.back();
    CoreGeometry& geometry = *shape.geometry;
    if (kind > 3) {
        addWarning(L"Roof2 failed (unsupported roof type).");
        return false;
    }
    if (std::none_of(geometry.meshes.begin(), geometry.meshes.end(),
                     [](const std::unique_ptr<Mesh>& m) { return !m->faces.empty(); })) {
        addWarning(L"Roof2 failed (no faces).");
        return false;
    }
    // Written as a negation so that a NaN height is refused together with zero and negative ones.
    if (byHeight && !(value > 0.0)) {
        addWarning(L"Roof2 failed (height " + std::to_wstring(value) + L" to small).");
        return false;
    }
    // Angles are in degrees and both ends are excluded: 0 and 90 are refused, 45 goes through.
    if (!byHeight && value >= 90.0) {
        addWarning(L"Roof2 failed (angle " + std::to_wstring(value) + L" to large).");
        return false;
    }
    if (!byHeight && value <= 0.0) {
        addWarning(L"Roof2 failed (angle " + std::to_wstring(value) + L" to small).");
        return false;
    }

    // The cast relies on the check above, which has limited kind to 0 to 3.
    const auto roofKind = static_cast<cgal::RoofKind>(kind);
    const bool gables = isGableKind(roofKind);
    Matrix<float> t;
    // Geometry coordinates go to the scope first and then through the scope matrix. The roofs are
    // built in the resulting space, and only the last step brings them into the frame of the new
    // scope.
    Matrix<float>::multiply(t, shape.getScopeMatrix(), geometry.getGeometryToScopeTrafo());

    // The frame of the result follows the first outer face over all meshes, so a leading mesh
    // without faces cannot leave it without a normal.
    V firstNormal{0.f, 0.f, 0.f};
    CoreGeometry::MeshList out;
    std::vector<std::uint32_t> gableFaces;
    for (const std::unique_ptr<Mesh>& source : geometry.meshes) {
        if (!hasElements(*source))
            continue;
        Mesh w(*source, t);
        reportHoleRepair(w);
        const Mesh::HoleMap holeMap(w.holes);
        std::size_t outerFaces = 0;
        for (std::uint32_t f = 0; f < w.faces.size(); ++f)
            outerFaces += holeMap.findOuterFace(f) == Mesh::HOLE_END ? 1 : 0;
        // One outer face needs no sorting, and its roof goes straight behind the base. With two or
        // more, neighbouring roofs can touch, so base, roof and gable faces are collected apart
        // and each group is cleaned up on its own.
        const bool separated = outerFaces >= 2;

        // The base reference decides where the reversed input faces go: into the first part when
        // separated, else directly into the final list. The face order is kept, so the copied hole
        // table still fits.
        Lists single, parts[3];
        Lists& base = separated ? parts[BASE] : single;
        base.vertices = w.vertices;
        base.holes = w.holes;
        for (const Mesh::Polygon& f : w.faces) {
            base.faces.push_back(Lists::bareFace(f));
            base.faces.back().reverse();
        }
        // A face of fewer than three corners, a hole too, fails the call before any roof is tried.
        for (const Mesh::Polygon& f : w.faces)
            if (f.vertexIndices.size() < 3) {
                addWarning(L"Roof2 failed (invalid Polygon - only " + std::to_wstring(f.vertexIndices.size()) +
                           L" vertices).");
                return false;
            }
        bool gableFirst = false;
        for (std::uint32_t r = 0; r < w.faces.size(); ++r) {
            if (holeMap.findOuterFace(r) != Mesh::HOLE_END)
                continue;
            // The zero vector stands for "not set yet", so the first outer face with a non-zero
            // normal decides the frame of the whole result.
            if (firstNormal == V(0.f, 0.f, 0.f))
                firstNormal = w.faces[r].normal;
            Matrix<float> f;
            util::makeFrameFromNormal(f, w.faces[r].normal, 0);
            // The whole mesh is turned into the frame of face r, not just that face, so the
            // indices in holeMap and r stay valid for the flat copy.
            const Mesh flat(w, f);
            std::unique_ptr<Mesh> roof;
            try {
                roof = cgal::createSkeletonRoof(flat, holeMap, r, roofKind, value, byHeight, overhang, gableOverhang,
                                                gableFaces);
            } catch (const cgal::SkeletonTooDenseRT& e) {
                // Widened character by character, which is right for plain ASCII text only.
                const std::string why = e.what();
                addWarning(L"Roof2 failed (" + std::wstring(why.begin(), why.end()) + L").");
                return false;
            }
            if (!roof) {
                addWarning(L"Roof2 failed (input polygon is complex).");
                return false;
            }
            // The transpose of a rotation is its inverse, so this turns the flat roof back into
            // the space of w, where the base already lies.
            const Mesh back(*roof, util::transposedRotation(f));
            roof.reset();
            if (!separated) {
                single.append(back);
                continue;
            }
            sortRoofFaces(back, gableFaces, gables, parts);
            // Only the roof of face 0 decides the order: if its very first face is a gable, the
            // gable part is written ahead of the roof part.
            if (gables && r == 0 && !gableFaces.empty() && gableFaces.front() == 0)
                gableFirst = true;
        }
        if (separated) {
            // The base leads in either case. The usual order is base, roof, gable; with gableFirst
            // it is base, gable, roof.
            const Category order[3] = {BASE, gableFirst ? GABLE : ROOF, gableFirst ? ROOF : GABLE};
            for (const Category c : order) {
                // A part can stay empty, for example the gable part for a roof kind without
                // gables.
                if (parts[c].vertices.empty())
                    continue;
                Mesh part(w.name, parts[c].vertices, parts[c].faces, parts[c].holes);
                // Vertices closer than the tolerance are merged before the joining step, because
                // faces only share an edge once they use the same vertex indices. This matters
                // most for gables, whose corners were all duplicated.
                part.updateFaceNormals();
                part.mergeVertices(0.001f);
                part.joinFacesAcrossSharedEdges(0);
                single.append(part);
            }
        }
        out.push_back(std::make_unique<Mesh>(w.name, single.vertices, single.faces, single.holes));
    }
    // Reached when no outer face supplied a usable normal, for instance if every one was zero.
    // There is then no direction to align the new scope with.
    if (firstNormal == V(0.f, 0.f, 0.f)) {
        addWarning(L"Roof2 failed (no faces).");
        return false;
    }

    V angles;
    Matrix<float> m;
    // Must run before scopeRotation is overwritten below, since the frame is built from the
    // shape's current state. The inverse of the frame then takes the meshes into the coordinates
    // of the new scope.
    shape.buildFrameFromNormal(firstNormal, angles, &m);
    Matrix<float> frame;
    m.invert(frame);
    for (std::unique_ptr<Mesh>& mesh : out) {
        mesh->transform(frame);
        mesh->updateFaceNormals();
    }
    // The geometry goes in first, then the rotation that matches its frame; the scope is fitted
    // last because it depends on both.
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("Roof", std::move(out))));
    shape.scopeRotation = angles;
    shape.adaptScopeToGeometry();
    return true;
}
