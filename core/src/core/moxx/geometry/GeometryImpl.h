#pragma once

#include "attributes/AttributableMembers.h"
#include "core/moxx/geometry/MeshConversion.h"
#include "moxx/BoundingBox.h"
#include "moxx/Geometry.h"
#include "util/mesh/CoreGeometryRef.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AttributablePayload;

// The extension geometry, which also keeps the core geometry of its meshes: made from a core
// geometry it converts that to meshes at once; made from meshes it converts them to a core
// geometry on the first getCoreGeometry and keeps it. Only that conversion changes the object
// after construction, under its mutex.
class GeometryImpl : public moxx::Geometry {
public:
    // Converts the core geometry to meshes at once and keeps it as this object's core geometry;
    // the box is the union of the converted meshes' boxes. No attributes.
    GeometryImpl(const std::shared_ptr<moxx::URI>& uri, CoreGeometryRef core);
    // Takes ownership of attributes (may be null) once the meshes are accepted: no mesh throws
    // std::range_error "MOXX geometry violation: geometry must at least contain one mesh" and
    // leaves the attributes with the caller.
    GeometryImpl(const std::shared_ptr<moxx::URI>& uri, const std::vector<std::shared_ptr<moxx::Mesh>>& meshes,
                 AttributablePayload* attributes);
    GeometryImpl(const GeometryImpl&) = delete;
    GeometryImpl& operator=(const GeometryImpl&) = delete;
    ~GeometryImpl() override;

    const moxx::BoundingBox& getBoundingBox() const override;

    // Without attributes these answer as an empty attribute set.
    MOX_FORWARD_ATTRIBUTABLE_GETTERS

    // The core geometry (one more reference in out); converted from the meshes on the first call
    // only. The conversion report is appended to warnings on every call. A failed conversion
    // propagates and is tried again by the next call.
    void getCoreGeometry(CoreGeometryRef& out, std::wstring* warnings);

    // Null without attributes.
    const AttributablePayload* getAttributes() const { return attributes.get(); }

    // Replaces the box; only while the object is being made.
    void setBoundingBox(const moxx::BoundingBox& box) { boundingBox = box; }

private:
    const moxx::Attributable& attributeSource() const;

    std::mutex mutex;
    bool coreValid;
    CoreGeometryRef core;
    std::wstring conversionWarnings;
    moxx::BoundingBox boundingBox;
    std::unique_ptr<AttributablePayload> attributes;
};

// A geometry converted from a core geometry with texture regions, an offset added to every
// position and an optional material cache; its URI is parsed from the core geometry's name and its
// box is the core geometry's box moved by the offset. It does not keep the core geometry.
std::shared_ptr<moxx::Geometry> createGeometryFromCoreGeometry(const CoreGeometryRef& core,
                                                               const std::vector<TextureRegionRecords>& regions,
                                                               const double offset[3],
                                                               const MaterialCache* materialCache);
// The same for a geometry of the one mesh, named by the mesh (unnamed when named is false and the
// name holds no ':'), without making the core geometry; the mesh is freed as soon as it is
// converted.
std::shared_ptr<moxx::Geometry> createGeometryFromMesh(std::unique_ptr<util::Mesh> mesh,
                                                       const TextureRegionRecords& regions, const double offset[3],
                                                       const MaterialCache* materialCache, bool named = true);
// The same, leaving the mesh to the caller; runPieces may take runs of its faces' conversion.
std::shared_ptr<moxx::Geometry> createGeometryFromMesh(const util::Mesh& mesh, const TextureRegionRecords& regions,
                                                       const double offset[3], const MaterialCache* materialCache,
                                                       const util::RunPieces* runPieces = nullptr, bool named = true);
