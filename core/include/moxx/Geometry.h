#pragma once

#include "mox/API.h"
#include "moxx/Attributable.h"
#include "moxx/BoundingBox.h"
#include "moxx/Content.h"

#include <memory>
#include <vector>

namespace moxx {

class Mesh;
class URI;

// Geometry content: what geometry decoders return for geometry assets, what encoders receive for
// the shapes they write, built with moxx::GeometryBuilder. A URI (possibly the empty one), a list
// of immutable meshes that other geometries may share, and attributes.
class MOX_CORE_API Geometry : public Content, public Attributable {
public:
    ~Geometry() override;

    // The box around the geometry's meshes.
    virtual const BoundingBox& getBoundingBox() const = 0;

    std::shared_ptr<URI> getURI() const;
    const std::vector<std::shared_ptr<Mesh>>& getMeshes() const;

protected:
    // No meshes.
    explicit Geometry(const std::shared_ptr<URI>& uri);
    // The mesh list is copied; the meshes are shared.
    Geometry(const std::shared_ptr<URI>& uri, const std::vector<std::shared_ptr<Mesh>>& meshes);
    Geometry(const Geometry&) = default;
    Geometry& operator=(const Geometry&) = default;

    std::shared_ptr<URI> uri;
    std::vector<std::shared_ptr<Mesh>> meshes;
};

} // namespace moxx
