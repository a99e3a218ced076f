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

namespace {

// The built-in cube is one object for the process, with the core geometry it carries.
struct BuiltinCube {
    std::shared_ptr<moxx::Geometry> geometry;
    CoreGeometryRef core;

    BuiltinCube() : geometry(BuiltinAssets::getBuiltinGeometry(moxx::URIUtils::createBuiltinURI(L"cube"))) {
        auto* impl = dynamic_cast<GeometryImpl*>(geometry.get());
        if (impl == nullptr)
            throw std::invalid_argument("GeometryConverter::registerGeometry(): the geometry has no core geometry");
        impl->getCoreGeometry(core, nullptr);
    }
};

// Never freed, so that converters which outlive the statics at exit still hold a live cube.
const BuiltinCube& builtinCube() {
    static const BuiltinCube* const cube = new BuiltinCube;
    return *cube;
}

} // namespace

// A converter is made per initial shape and most never meet the cube, so it is looked up rather
// than entered: an entry registered for its core geometry still comes first.
GeometryConverter::GeometryConverter() : cube(builtinCube().geometry), cubeCore(builtinCube().core.get()) {}

std::shared_ptr<moxx::Geometry> GeometryConverter::convert(const CoreGeometryRef& geometry) {
    std::lock_guard<std::mutex> held(mutex);
    auto found = geometries.find(geometry.get());
    if (found != geometries.end())
        return found->second.second;
    if (geometry.get() == cubeCore)
        return cube;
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
    return geometry.get() == cubeCore || geometries.count(geometry.get()) != 0;
}

std::shared_ptr<moxx::Geometry> GeometryConverter::find(const CoreGeometryRef& geometry) {
    std::lock_guard<std::mutex> held(mutex);
    const auto found = geometries.find(geometry.get());
    if (found != geometries.end())
        return found->second.second;
    return geometry.get() == cubeCore ? cube : nullptr;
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
        builder.setFaceVertexIndices(face, planeMesh.faces.front().vertexIndices.toVector());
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
