/*
 * Holds the URI and the mesh list shared by geometries; both are stored as given, so checking them
 * is left to the derived class.
 */
#include "moxx/Geometry.h"

#include "moxx/URI.h"

namespace moxx {

Geometry::Geometry(const std::shared_ptr<URI>& uri) : uri(uri) {}

Geometry::Geometry(const std::shared_ptr<URI>& uri, const std::vector<std::shared_ptr<Mesh>>& meshes)
    : uri(uri), meshes(meshes) {}

Geometry::~Geometry() = default;

std::shared_ptr<URI> Geometry::getURI() const {
    return uri;
}

const std::vector<std::shared_ptr<Mesh>>& Geometry::getMeshes() const {
    return meshes;
}

} // namespace moxx
