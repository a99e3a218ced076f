/*
 * Puts meshes into shapes of one initial shape and runs an encode preparator over them, so that a
 * test needs little more than a scene, a preparator and a mesh. The scene wraps a mesh in core
 * geometry and a shape record and returns a view, which goes to the preparator through its handle;
 * a fetch then turns what was collected into finalized records. A view reads a record that the
 * scene owns and shares the scene's context, so the scene must stay alive while its views are in
 * use. The cache decides which asset URIs are found, and with that which shapes can become
 * instances.
 */
#pragma once

#include "EncodePrepSupport.h"

#include "core/moxx/encodeprep/EncodePreparatorImpl.h"
#include "core/moxx/geometry/GeometryImpl.h"
#include "core/moxx/shapeview/ShapeImpl.h"
#include "mox/Cache.h"
#include "moxx/NamePreparator.h"
#include "moxx/URI.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"

#include <set>
#include <string>

namespace encodeprep {

// A cache that holds geometry under the listed URI texts and nothing else.
class CachedAssets : public mox::Cache {
public:
    std::set<std::wstring> geometries;
    const void* insertTransientBlob(mox::ContentType, const wchar_t*, const void* blob) override { return blob; }
    const void* getTransientBlob(mox::ContentType type, const wchar_t* key) override {
        // A hit returns the cache's own address. Only its being non-null means anything, so it
        // must not be read as a geometry.
        return type == mox::CT_GEOMETRY && geometries.count(key) != 0 ? this : nullptr;
    }
    void releaseTransientBlob(mox::ContentType, const wchar_t*) override {}
    bool hasPersistentBlobs(mox::ContentType, const wchar_t*) override { return false; }
    void insertPersistentBlob(PersistentBlobType, const wchar_t*, const void*, std::uint64_t) override {}
    const void* getPersistentBlob(PersistentBlobType, const wchar_t*, std::uint64_t*) override { return nullptr; }
    void releasePersistentBlob(PersistentBlobType, const wchar_t*) override {}
    void unlockPersistentBlob(PersistentBlobType, const wchar_t*) override {}
    void flushAll() override {}
    void flush(mox::ContentType) override {}
    void removeTransientBlob(mox::ContentType, const wchar_t*) override {}
};

inline const char* const RULES = "class T\npool rule:f()V\nmethod f ()V\n  is-rule\n  code\n    return\n  end\nend\n";

// One initial shape's derivation context (from assembled rules) and shape records on it whose
// geometry is placed as given: the scope spans the mesh's box.
struct InitialShapeScene {
    explicit InitialShapeScene(std::uint64_t index = 0, const std::wstring& name = L"lot",
                               std::array<double, 3> origin = {0.0, 0.0, 0.0})
        : runner(RULES) {
        // Meshes keep coordinates relative to the origin set here: x from 0 to 6 with an origin of
        // 100 is output as 100 to 106.
        runner.context->initialShapeIndex = index;
        runner.context->initialShapeName = name;
        for (int a = 0; a < 3; ++a)
            runner.context->initialShapeOrigin[a] = origin[a];
    }

    std::shared_ptr<moxx::Shape> shape(std::unique_ptr<util::Mesh> mesh, std::int32_t id,
                                       const std::string& geometryName = "rules") {
        return shape(CoreGeometryRef(new CoreGeometry(geometryName, std::move(mesh))), id);
    }

    // An asset's geometry as resolving it leaves it: registered under its URI in the context's
    // converter, so that shapes placed with it convert to the asset itself.
    CoreGeometryRef asset(const std::wstring& uri, std::unique_ptr<util::Mesh> mesh) {
        CoreGeometryRef core(new CoreGeometry(std::string(uri.begin(), uri.end()), std::move(mesh)));
        runner.context->geometryConverter.registerGeometry(
            std::make_shared<GeometryImpl>(moxx::URI::create(uri), core));
        return core;
    }

    std::shared_ptr<moxx::Shape> shape(const CoreGeometryRef& geometry, std::int32_t id) {
        auto record = std::make_unique<Shape>();
        util::AABB<float> box = geometry->getBoundingBox();
        for (int a = 0; a < 3; ++a) {
            const float extent = box.max[a] - box.min[a];
            // A mesh that is flat along an axis has extent 0 there and gets a scope size of 1, so
            // no side of the scope is zero.
            record->scopeSize[a] = extent > 0.f ? extent : 1.f;
            record->scopeTranslation[a] = box.min[a];
        }
        record->setGeometry(geometry);
        record->material = MaterialImpl().getValues();
        record->id = id;
        record->ruleIndex = runner.method("f").cpIndex;
        auto view = std::make_shared<ShapeImpl>(record.get(), runner.context, nullptr);
        // Moving the pointer leaves the record where it is, so the view stays valid as the list
        // grows. The newest record is at the back, where tests change it before they add the view.
        records.push_back(std::move(record));
        return view;
    }

    testsupport::RuleRunner runner;
    std::vector<std::unique_ptr<Shape>> records;
};

struct Preparator {
    // The members are initialised in the order of their declaration: the names come before the two
    // namespaces made from them, and the handle before the reference into it. Reordering them
    // would use members that are not yet built.
    explicit Preparator(bool dropUnmappedTextures = true, const moxx::MaterialTransformer* transformer = nullptr)
        : meshNames(names.newNamespace()), materialNames(names.newNamespace()),
          handle(moxx::EncodePreparator::create(dropUnmappedTextures, names, meshNames, materialNames, transformer)),
          impl(static_cast<EncodePreparatorImpl&>(*handle)) {}

    std::vector<moxx::EncodePreparator::FinalizedInstance> fetch(const moxx::EncodePreparator::PreparationFlags& f) {
        std::vector<moxx::EncodePreparator::FinalizedInstance> out;
        handle->fetchFinalizedInstances(out, f, nullptr);
        return out;
    }

    moxx::DefaultNamePreparator names;
    moxx::NamePreparator::NamespaceInfoPtr meshNames;
    moxx::NamePreparator::NamespaceInfoPtr materialNames;
    std::shared_ptr<moxx::EncodePreparator> handle;
    EncodePreparatorImpl& impl;
};

} // namespace encodeprep
