/*
 * Collects a URI, meshes and attributes and turns them into a GeometryImpl. Meshes are not checked
 * while they are added; the GeometryImpl constructor refuses an empty list or an empty pointer
 * when the geometry is created. The builder owns its attribute set through a raw pointer that is
 * never null between calls: createShared gives the geometry a copy, while createSharedAndReset
 * gives it the set itself and puts a fresh one in its place.
 */
#include "moxx/GeometryBuilder.h"

#include "attributes/AttributablePayload.h"
#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/URI.h"

namespace moxx {

namespace {

// A geometry without attributes yields a new empty set rather than null, because the setters
// dereference the builder's pointer unchecked.
AttributablePayload* copyOf(const AttributablePayload* attributes) {
    return attributes != nullptr ? new AttributablePayload(*attributes) : new AttributablePayload();
}

moxx::AttributableSetter& setter(AttributablePayload* attributes) {
    return *attributes;
}

} // namespace

GeometryBuilder::GeometryBuilder() : uri(URI::create()), attributes(new AttributablePayload()) {}

// The reference cast throws std::bad_cast for a Geometry that is not a GeometryImpl. The meshes
// and the URI are shared with the source geometry, the attributes are copied.
GeometryBuilder::GeometryBuilder(const Geometry& geometry)
    : uri(geometry.getURI()), meshes(geometry.getMeshes()),
      attributes(copyOf(dynamic_cast<const GeometryImpl&>(geometry).getAttributes())) {}

GeometryBuilder::~GeometryBuilder() {
    delete attributes;
}

std::shared_ptr<Geometry> GeometryBuilder::createShared(std::wstring*) const {
    // The geometry takes the copy only once it accepted the meshes.
    std::unique_ptr<AttributablePayload> copy(new AttributablePayload(*attributes));
    // If the constructor throws, the unique_ptr still frees the copy; release must therefore
    // follow the successful construction.
    std::shared_ptr<Geometry> geometry = std::make_shared<GeometryImpl>(uri, meshes, copy.get());
    copy.release();
    return geometry;
}

std::shared_ptr<Geometry> GeometryBuilder::createSharedAndReset(std::wstring*) {
    // Allocated before the geometry takes the old set, so that the swap below cannot fail and
    // leave both objects owning the same attributes.
    std::unique_ptr<AttributablePayload> fresh(new AttributablePayload());
    std::shared_ptr<Geometry> geometry = std::make_shared<GeometryImpl>(uri, meshes, attributes);
    // The geometry owns the attributes now; nothing of the builder changed before it existed.
    attributes = fresh.release();
    uri = URI::create();
    meshes.clear();
    return geometry;
}

std::uint32_t GeometryBuilder::addMesh(const std::shared_ptr<Mesh>& mesh) {
    meshes.push_back(mesh);
    // The position of the new mesh: the first one added gets 0.
    return static_cast<std::uint32_t>(meshes.size() - 1);
}

void GeometryBuilder::addMeshes(const std::vector<std::shared_ptr<Mesh>>& more) {
    meshes.insert(meshes.end(), more.begin(), more.end());
}

void GeometryBuilder::setURI(const std::shared_ptr<URI>& newURI) {
    uri = newURI;
}

void GeometryBuilder::setBool(const std::wstring& key, std::uint8_t value) {
    setter(attributes).setBool(key, value);
}

void GeometryBuilder::setInt(const std::wstring& key, std::int32_t value) {
    setter(attributes).setInt(key, value);
}

void GeometryBuilder::setFloat(const std::wstring& key, double value) {
    setter(attributes).setFloat(key, value);
}

void GeometryBuilder::setString(const std::wstring& key, const std::wstring& value) {
    setter(attributes).setString(key, value);
}

void GeometryBuilder::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) {
    setter(attributes).setBoolArray(key, values);
}

void GeometryBuilder::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) {
    setter(attributes).setIntArray(key, values);
}

void GeometryBuilder::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    setter(attributes).setFloatArray(key, values);
}

void GeometryBuilder::setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) {
    setter(attributes).setStringArray(key, values);
}

void GeometryBuilder::setBlindData(const std::wstring& key, void* value) {
    setter(attributes).setBlindData(key, value);
}

} // namespace moxx
