// taper: a pyramid over the first face, its apex above the centroid along the face normal; the
// pyramid roof builds on it.
#include "vm/Processor.h"

#include "builtins/roofs/RoofFaces.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"

#include <cmath>
#include <stdexcept>

namespace {

using util::Matrix;
using util::Mesh;
using V = util::Vector3<float>;

// The source's texture coordinates, each set that has any followed by the apex coordinate: the
// mean of the face's coordinates in that set, (0, 0) where the face has none.
void addApexUVs(const Mesh& source, const Mesh::Polygon& f, Mesh& pyramid) {
    // All sets are copied whole, so the corner indices of the source face remain valid in the
    // pyramid. The apex goes in at the end of each set, where taperFace finds it as size minus
    // one.
    pyramid.uvSets = source.uvSets;
    pyramid.allocateUVSets();
    for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
        Mesh::UVSet& set = pyramid.uvSets[s];
        if (set.empty())
            continue;
        util::Vector2<float> apex(0.f, 0.f);
        const Mesh::IndexList& indices = f.uvIndices[s];
        for (const std::uint32_t i : indices) {
            apex.x += set[i].x;
            apex.y += set[i].y;
        }
        // Guards the division; a face without coordinates in this set leaves the apex at (0, 0). A
        // unit square with corners (0,0), (1,0), (1,1), (0,1) gives (0.5, 0.5).
        if (!indices.empty()) {
            apex.x /= static_cast<float>(indices.size());
            apex.y /= static_cast<float>(indices.size());
        }
        set.push_back(apex);
    }
}

} // namespace

void Processor::taper(double height) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: taper without a current shape");
    std::size_t mesh = 0, face = 0;
    // Success also means that the face has three corners or more, which taperFace relies on when
    // it divides by the corner count.
    if (!roofs::findFirstFace(*shapeStack.back()->geometry, mesh, face)) {
        addWarning(L"Taper failed (no faces).");
        return;
    }
    taperFace(height, mesh, face);
}

// Expects a current shape and valid indices of a face with corners, and checks none of this
// itself.
void Processor::taperFace(double height, std::size_t meshIndex, std::size_t faceIndex) {
    Shape& shape = *shapeStack.back();
    // This reference and the face below point into the geometry that setGeometry replaces, so
    // neither may be read after that call.
    const Mesh& source = *shape.geometry->meshes[meshIndex];
    const Mesh::Polygon& f = source.faces[faceIndex];
    const std::size_t k = f.vertexIndices.size();
    const auto ku = static_cast<std::uint32_t>(k);
    Matrix<float> m;
    Matrix<float>::multiply(m, shape.getScopeMatrix(), shape.geometry->getGeometryToScopeTrafo());
    // Normals go through the cofactor matrix so that they stay perpendicular to the face under
    // uneven scaling. That changes their length, hence the normalize, which makes height a true
    // distance.
    V n = m.cofactorMatrix().transformDirection(f.normal);
    n.normalize();

    auto pyramid = std::make_unique<Mesh>(source.name, source.getFaceMaterial(faceIndex));
    V sum(0.f, 0.f, 0.f);
    for (const std::uint32_t i : f.vertexIndices) {
        pyramid->vertices.push_back(m.transformPoint(source.vertices[i]));
        sum += pyramid->vertices.back();
    }
    // The apex gets index k, right behind the corners 0 to k-1. For a 2 by 2 square on the ground
    // from the origin, with its normal up and height 3 or -3, it is (1, 3, 1); the sign is dealt
    // with at the end.
    pyramid->vertices.push_back(sum * (1.f / static_cast<float>(k)) + n * static_cast<float>(std::fabs(height)));
    addApexUVs(source, f, *pyramid);

    Mesh::Polygon base = f;
    for (std::uint32_t j = 0; j < ku; ++j)
        base.vertexIndices[j] = j;
    // Normal indices refer to the source mesh's table, which the pyramid does not have. The
    // reversal then makes the base look away from the apex.
    base.normalIndices.clear();
    base.reverse();
    pyramid->faces.push_back(base);
    for (std::uint32_t j = 0; j < ku; ++j) {
        // The modulo closes the ring: four corners give the sides (0,1,4), (1,2,4), (2,3,4) and
        // (3,0,4).
        Mesh::Polygon side(Mesh::IndexList{j, (j + 1) % ku, ku});
        for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
            const Mesh::IndexList& uv = f.uvIndices[s];
            // A set takes part only if it has one coordinate per corner; otherwise uv[j] could run
            // past the end.
            if (uv.size() == k)
                side.uvIndices.edit(s) = {uv[j], uv[(j + 1) % k],
                                          static_cast<std::uint32_t>(pyramid->uvSets[s].size() - 1)};
        }
        pyramid->faces.push_back(side);
    }
    pyramid->updateFaceNormals();

    V angles;
    Matrix<float> frame;
    // Built before scopeRotation changes, because the shape's current state goes into it.
    shape.buildFrameFromNormal(n, angles, &frame);
    Matrix<float> inverse;
    frame.invert(inverse);
    pyramid->transform(inverse);
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("from taper", std::move(pyramid))));
    shape.scopeRotation = angles;
    shape.adaptScopeToGeometry();
    // The pyramid was built upwards, so a negative height is expressed by a negative scope size.
    // This must follow adaptScopeToGeometry, which would otherwise set the size again. Mirroring
    // turns the winding of the faces round, and invertFaces makes up for it.
    if (height < 0.0) {
        shape.scopeSize.y = -shape.scopeSize.y;
        shape.invertFaces();
    }
}
