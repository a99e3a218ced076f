#include "vm/GeometryConverter.h"
#include "core/moxx/geometry/GeometryImpl.h"
#include "core/moxx/geometry/MeshConversion.h"
#include "core/moxx/geometry/TrimPlaneImpl.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssets.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/TrimPlane.h"

#include <stdexcept>

GeometryConverter::GeometryConverter() {
    // The built-in cube is one object for the process; a converter is made per initial shape.
    static const std::shared_ptr<moxx::Geometry> cube =
        BuiltinAssets::getBuiltinGeometry(moxx::URIUtils::createBuiltinURI(L"cube"));
    registerGeometry(cube);
}

std::shared_ptr<moxx::Geometry> GeometryConverter::convert(const CoreGeometryRef& geometry) {
    std::lock_guard<std::mutex> held(mutex);
    auto found = geometries.find(geometry.get());
    if (found != geometries.end())
        return found->second.second;
    // Keeps the core geometry itself, so that a later getCoreGeometry gives it back unchanged.
    auto converted = std::make_shared<GeometryImpl>(moxx::URI::create(), geometry);
    geometries.emplace(geometry.get(), std::make_pair(geometry, converted));
    return converted;
}

void GeometryConverter::registerGeometry(const std::shared_ptr<moxx::Geometry>& geometry) {
    auto* impl = dynamic_cast<GeometryImpl*>(geometry.get());
    if (impl == nullptr)
        throw std::invalid_argument("GeometryConverter::registerGeometry(): the geometry has no core geometry");
    CoreGeometryRef core;
    impl->getCoreGeometry(core, nullptr);
    std::lock_guard<std::mutex> held(mutex);
    geometries[core.get()] = std::make_pair(core, geometry);
}

bool GeometryConverter::contains(const CoreGeometryRef& geometry) {
    std::lock_guard<std::mutex> held(mutex);
    return geometries.count(geometry.get()) != 0;
}

std::shared_ptr<moxx::Geometry> GeometryConverter::find(const CoreGeometryRef& geometry) {
    std::lock_guard<std::mutex> held(mutex);
    const auto found = geometries.find(geometry.get());
    return found != geometries.end() ? found->second.second : nullptr;
}

std::shared_ptr<moxx::TrimPlane>
GeometryConverter::convertTrimPlane(const std::shared_ptr<const util::TrimPlane>& plane) {
    std::lock_guard<std::mutex> held(mutex);
    auto found = trimPlanes.find(plane.get());
    if (found != trimPlanes.end())
        return found->second.second;

    const util::Mesh& planeMesh = plane->mesh();
    moxx::MeshBuilder builder;
    // Mesh names are bytes; each becomes one wide character.
    std::wstring name;
    for (const unsigned char c : planeMesh.name)
        name += static_cast<wchar_t>(c);
    builder.setName(name);
    builder.addMaterial(moxx::MaterialBuilder().createShared());
    for (const util::Vector3<float>& v : planeMesh.vertices) {
        const double xyz[3] = {v.x, v.y, v.z};
        builder.addVertexCoords(xyz);
    }
    if (!planeMesh.faces.empty()) {
        const std::size_t face = builder.addFace();
        builder.setFaceVertexIndices(face, planeMesh.faces.front().vertexIndices);
        builder.setFaceMaterialIndex(face, 0);
    }
    builder.checkAndClean(nullptr);

    auto payload = std::make_unique<moxx::TrimPlane::Payload>();
    payload->origEdgeCoords = {plane->edgeStart.x, plane->edgeStart.y, plane->edgeStart.z,
                               plane->edgeEnd.x,   plane->edgeEnd.y,   plane->edgeEnd.z};
    payload->isHorizontal = plane->horizontal;
    payload->isVertical = plane->vertical;
    payload->isLimited = plane->limited;
    payload->mesh = builder.createShared();
    auto converted = std::make_shared<TrimPlaneImpl>(payload.release());
    // The entry keeps the plane alive, so a new plane never meets a freed one's view.
    trimPlanes.emplace(plane.get(), std::make_pair(plane, converted));
    return converted;
}

GeometryConverter::~GeometryConverter() {
    trimPlanes.clear();
    geometries.clear();
}
