/*
 * Builds a triangle mesh by taking over the lists it is given.
 */
#include "util/mesh/TriangleMesh.h"

namespace util {

// Null positions or indices become empty lists because getTriangleCount and the occlusion tests
// dereference both without a check.
TriangleMesh::TriangleMesh(std::unique_ptr<VertexList> vertices, std::unique_ptr<VertexList> normals,
                           std::unique_ptr<UVLists> uvLists, std::unique_ptr<IndexList> indices,
                           std::unique_ptr<EdgeList> edges)
    : vertices(vertices ? std::move(vertices) : std::make_unique<VertexList>()), normals(std::move(normals)),
      uvLists(std::move(uvLists)), indices(indices ? std::move(indices) : std::make_unique<IndexList>()),
      edges(std::move(edges)) {}

TriangleMesh::~TriangleMesh() = default;

} // namespace util
