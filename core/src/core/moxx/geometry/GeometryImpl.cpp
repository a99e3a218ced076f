/*
 * Joins a geometry's extension meshes with the core geometry they correspond to, converting in
 * whichever direction is needed. The constructors check or convert the meshes first and then
 * compute the box from them; the core geometry of a mesh-based object is made later, by the first
 * getCoreGeometry call, under the mutex. The free functions at the end go the other way: they
 * convert core meshes with an offset, build a GeometryImpl from the result and replace its
 * computed box by the moved core box.
 */
#include "core/moxx/geometry/GeometryImpl.h"

#include "attributes/AttributablePayload.h"
#include "moxx/Mesh.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <stdexcept>
#include <string_view>

namespace {

// Returns its argument so that it can run inside the base class initializer, before any member is
// set up. A throw there happens before the attributes pointer is taken over.
const std::vector<std::shared_ptr<moxx::Mesh>>& requireMesh(const std::vector<std::shared_ptr<moxx::Mesh>>& meshes) {
    if (meshes.empty())
        throw std::range_error("MOXX geometry violation: geometry must at least contain one mesh");
    // A builder takes any pointer; an empty one would be read as a mesh by every later step.
    for (const auto& mesh : meshes)
        if (!mesh)
            throw std::invalid_argument("MOXX geometry violation: geometry must not contain an empty mesh pointer");
    return meshes;
}

std::vector<std::shared_ptr<moxx::Mesh>> convertedMeshes(const CoreGeometryRef& core) {
    std::vector<std::shared_ptr<moxx::Mesh>> meshes;
    const double origin[3] = {0.0, 0.0, 0.0};
    // One default region record per core mesh, no offset and no material cache.
    convertCoreGeometryToMeshes(core, std::vector<TextureRegionRecords>(core->meshes.size()), origin, meshes, nullptr);
    return meshes;
}

moxx::BoundingBox unionOf(const std::vector<std::shared_ptr<moxx::Mesh>>& meshes) {
    // Starts empty, so the first mesh box is taken as it is. The meshes are dereferenced
    // unchecked, which relies on requireMesh having run in the base initializer.
    moxx::BoundingBox box;
    for (const auto& mesh : meshes)
        box.add(mesh->getBoundingBox());
    return box;
}

// The attribute set of geometries without attributes.
const AttributablePayload& emptyAttributes() {
    // Created once on first use and kept until the program ends, so the reference handed out stays
    // valid.
    static const AttributablePayload empty;
    return empty;
}

} // namespace

// The base is initialized first, so meshes in the last initializer is the inherited list, already
// filled by the conversion.
GeometryImpl::GeometryImpl(const std::shared_ptr<moxx::URI>& uri, CoreGeometryRef source)
    : moxx::Geometry(uri, convertedMeshes(source)), coreValid(true), core(source), boundingBox(unionOf(meshes)) {}

// The attributes member is declared last: everything that can throw has finished before it takes
// ownership.
GeometryImpl::GeometryImpl(const std::shared_ptr<moxx::URI>& uri,
                           const std::vector<std::shared_ptr<moxx::Mesh>>& meshList, AttributablePayload* attributes)
    : moxx::Geometry(uri, requireMesh(meshList)), coreValid(false), boundingBox(unionOf(meshList)),
      attributes(attributes) {}

GeometryImpl::~GeometryImpl() = default;

const moxx::BoundingBox& GeometryImpl::getBoundingBox() const {
    return boundingBox;
}

void GeometryImpl::getCoreGeometry(CoreGeometryRef& out, std::wstring* warnings) {
    // Held through the conversion, so threads that make the first call together wait for one
    // conversion instead of each running their own.
    std::lock_guard<std::mutex> lock(mutex);
    if (!coreValid) {
        CoreGeometryRef converted;
        convertMeshesToCoreGeometry(converted, uri ? uri->getWideString() : std::wstring(), meshes, nullptr,
                                    &conversionWarnings, nullptr);
        // Stored only after the conversion returned; an exception leaves coreValid false and the
        // old core untouched.
        core = converted;
        coreValid = true;
    }
    // For an object made from a core geometry no conversion ran here, so this appends nothing.
    if (warnings != nullptr)
        *warnings += conversionWarnings;
    out = core;
}

const moxx::Attributable& GeometryImpl::attributeSource() const {
    if (attributes)
        return *attributes;
    return emptyAttributes();
}

namespace {

// The URI of an unnamed geometry: one empty URI per thread. The process-wide one of
// moxx::URI::create() would have every thread that makes or frees geometries count on one line.
const std::shared_ptr<moxx::URI>& unnamedURI() {
    // A geometry that outlives the thread keeps the URI alive through its own shared pointer.
    thread_local const std::shared_ptr<moxx::URI> empty = moxx::URI::create(std::wstring());
    return empty;
}

std::shared_ptr<GeometryImpl> geometryOf(std::string_view name, const std::vector<std::shared_ptr<moxx::Mesh>>& meshes,
                                         const util::AABB<float>& box, const double offset[3], bool named = true) {
    // A name without ':' parses as an invalid URI: unnamed, the geometry skips the text's round
    // trip and interning.
    const std::shared_ptr<moxx::URI> uri = named || name.find(':') != std::string_view::npos
                                               ? moxx::URI::create(util::StringUtils::fromUTF8(name))
                                               : unnamedURI();
    // Throws when the conversion gave no meshes. The box computed here from the meshes is replaced
    // below.
    auto geometry = std::make_shared<GeometryImpl>(uri, meshes, nullptr);
    moxx::BoundingBox moved;
    for (int a = 0; a < 3; ++a) {
        // Widened to double before the offset is added, so a large offset does not cost float
        // precision: 1.5 with offset 1000000 gives 1000001.5.
        moved.getMin()[a] = static_cast<double>(box.min[a]) + offset[a];
        moved.getMax()[a] = static_cast<double>(box.max[a]) + offset[a];
    }
    geometry->setBoundingBox(moved);
    return geometry;
}

} // namespace

std::shared_ptr<moxx::Geometry> createGeometryFromCoreGeometry(const CoreGeometryRef& core,
                                                               const std::vector<TextureRegionRecords>& regions,
                                                               const double offset[3],
                                                               const MaterialCache* materialCache) {
    std::vector<std::shared_ptr<moxx::Mesh>> meshes;
    // The core pointer is dereferenced below without a check and must not be null.
    convertCoreGeometryToMeshes(core, regions, offset, meshes, materialCache);
    return geometryOf(core->name, meshes, core->getBoundingBox(), offset);
}

std::shared_ptr<moxx::Geometry> createGeometryFromMesh(const util::Mesh& mesh, const TextureRegionRecords& regions,
                                                       const double offset[3], const MaterialCache* materialCache,
                                                       const util::RunPieces* runPieces, bool named) {
    std::vector<std::shared_ptr<moxx::Mesh>> meshes;
    appendConvertedMesh(mesh, 0, 1, mesh.name, regions, offset, meshes, materialCache, runPieces);
    util::AABB<float> box;
    box.add(mesh.getBoundingBox());
    return geometryOf(mesh.name, meshes, box, offset, named);
}

std::shared_ptr<moxx::Geometry> createGeometryFromMesh(std::unique_ptr<util::Mesh> mesh,
                                                       const TextureRegionRecords& regions, const double offset[3],
                                                       const MaterialCache* materialCache, bool named) {
    std::vector<std::shared_ptr<moxx::Mesh>> meshes;
    appendConvertedMesh(*mesh, 0, 1, mesh->name, regions, offset, meshes, materialCache);
    util::AABB<float> box;
    box.add(mesh->getBoundingBox());
    // Moved out before the mesh is freed, because geometryOf takes only a view of the name. The
    // box has to be read before the reset for the same reason.
    const std::string name = std::move(mesh->name);
    mesh.reset();
    return geometryOf(name, meshes, box, offset, named);
}
