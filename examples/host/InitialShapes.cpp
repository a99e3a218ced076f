/*
 * Builds initial shapes in two stages: the geometry goes into a builder first, either from
 * footprint arrays or resolved from an OBJ file, and a shared last step adds the rule settings and
 * creates the shape. A status that is not OK, or a missing object, becomes a LibraryError naming
 * the shape or file.
 */
#include "InitialShapes.h"

#include "ErrorLog.h"
#include "Text.h"

#include <filesystem>

namespace host {

namespace {

// The resolve map is a parameter of its own because the two callers differ: footprints use the
// rule's map, OBJ shapes the map layered over it.
Owned<const mox::InitialShape> finish(mox::InitialShapeBuilder& builder, const std::wstring& name,
                                      const ShapeSettings& settings, const mox::ResolveMap* resolveMap) {
    mox::Status status = builder.setAttributes(settings.ruleKey.c_str(), settings.startRule.c_str(), settings.seed,
                                               name.c_str(), settings.attributes, resolveMap);
    if (status != mox::STATUS_OK)
        throw LibraryError("the initial shape '" + narrow(name) + "' refuses its attributes", status);
    Owned<const mox::InitialShape> shape(builder.createInitialShapeAndReset(&status));
    if (!shape)
        throw LibraryError("cannot make the initial shape '" + narrow(name) + "'", status);
    return shape;
}

} // namespace

Owned<const mox::InitialShape> makeFootprintShape(const Footprint& footprint, const std::wstring& name,
                                                  const ShapeSettings& settings) {
    Owned<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
    const mox::Status status = builder->setGeometry(
        footprint.coords.data(), footprint.coords.size(), footprint.indices.data(), footprint.indices.size(),
        footprint.faceCounts.data(), footprint.faceCounts.size(), nullptr, 0);
    if (status != mox::STATUS_OK)
        throw LibraryError("the footprint of '" + narrow(name) + "' is refused", status);
    return finish(*builder, name, settings, settings.resolveMap);
}

Owned<const mox::InitialShape> makeOBJShape(const std::string& objPath, const ShapeSettings& settings,
                                            mox::Cache* cache, Owned<const mox::ResolveMap>& objMap) {
    const std::filesystem::path path(objPath);
    // Only the file name enters the key: "data/lots/house.obj" becomes "footprints/house.obj".
    const std::wstring key = L"footprints/" + widen(path.filename().string());
    Owned<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    mox::Status status = mapBuilder->addEntry(key.c_str(), fileURI(objPath).c_str(), 0);
    // Skipped when adding the entry failed, so the first bad status is the one reported.
    if (status == mox::STATUS_OK)
        status = mapBuilder->setDownstreamResolveMap(settings.resolveMap);
    if (status != mox::STATUS_OK)
        throw LibraryError("cannot enter the footprint file '" + objPath + "'", status);
    objMap.reset(mapBuilder->createResolveMap(&status));
    if (!objMap)
        throw LibraryError("cannot make the resolve map of '" + objPath + "'", status);

    Owned<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
    // Drops older messages so that the cause in the error below belongs to this file.
    errorLog().clear();
    status = builder->resolveGeometry(key.c_str(), objMap.get(), cache);
    if (status != mox::STATUS_OK)
        throw LibraryError("cannot read the footprint file '" + objPath + "'", status, errorLog().causeBeyond(status));
    // Passes objMap, since the geometry's key is entered there and not in settings.resolveMap.
    return finish(*builder, widen(path.stem().string()), settings, objMap.get());
}

} // namespace host
