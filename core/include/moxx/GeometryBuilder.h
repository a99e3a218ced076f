#pragma once

#include "mox/API.h"
#include "moxx/Attributable.h"
#include "moxx/Geometry.h"
#include "moxx/SharedPtrBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AttributablePayload;

namespace moxx {

class Mesh;
class URI;

// Builds immutable geometries from meshes (made with moxx::MeshBuilder), a URI and attributes.
// Geometries never refer back to the builder: createShared copies the attributes,
// createSharedAndReset hands them over and leaves the builder in its starting state. A builder
// without meshes cannot make a geometry (std::range_error "MOXX geometry violation: ..."). Used by
// one thread at a time.
class MOX_CORE_API GeometryBuilder : public SharedPtrBuilder<Geometry>, public AttributableSetter {
public:
    // The empty URI, no meshes, no attributes.
    GeometryBuilder();
    // Shares the geometry's URI and meshes and copies its attributes. The geometry must be made
    // by this library (std::bad_cast otherwise).
    explicit GeometryBuilder(const Geometry& geometry);
    GeometryBuilder(const GeometryBuilder&) = delete;
    GeometryBuilder& operator=(const GeometryBuilder&) = delete;
    ~GeometryBuilder() override;

    // The report is never written.
    std::shared_ptr<Geometry> createShared(std::wstring* warnings = nullptr) const override;
    std::shared_ptr<Geometry> createSharedAndReset(std::wstring* warnings = nullptr) override;

    // The index of the added mesh.
    std::uint32_t addMesh(const std::shared_ptr<Mesh>& mesh);
    void addMeshes(const std::vector<std::shared_ptr<Mesh>>& meshes);
    void setURI(const std::shared_ptr<URI>& uri);

    void setBool(const std::wstring& key, std::uint8_t value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    // Always throws std::runtime_error "blind data not supported".
    void setBlindData(const std::wstring& key, void* value) override;

private:
    std::shared_ptr<URI> uri;
    std::vector<std::shared_ptr<Mesh>> meshes;
    AttributablePayload* attributes; // owned, never null
};

} // namespace moxx
