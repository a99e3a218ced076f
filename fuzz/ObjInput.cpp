/*
 * Feeds an OBJ and an MTL input to the library from memory and, once the geometry resolves, builds
 * an initial shape from it. The shape is released on return and nothing is generated.
 */
#include "ObjInput.h"

#include "FuzzSupport.h"

#include "mox/AttributeMap.h"
#include "mox/InitialShape.h"
#include "mox/ResolveMap.h"

namespace fuzz {

void resolveFootprint(const std::uint8_t* obj, std::size_t objSize, const std::uint8_t* mtl, std::size_t mtlSize) {
    startLibrary();
    Owned<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    mapBuilder->addEntry(L"in.obj", memoryURI(obj, objSize, L".obj").c_str(), 0);
    // Entered under the name the OBJ has to give in its mtllib line to reach these bytes.
    mapBuilder->addEntry(L"in.mtl", memoryURI(mtl, mtlSize, L".mtl").c_str(), 0);
    const Owned<const mox::ResolveMap> map(mapBuilder->createResolveMap());
    Owned<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
    // No cache: an input at the address of an earlier one must be decoded again.
    if (builder->resolveGeometry(L"in.obj", map.get(), nullptr) != mox::STATUS_OK)
        return;
    Owned<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
    const Owned<const mox::AttributeMap> none(attributes->createAttributeMap());
    // The map has no "rule.lbc" entry; the name only fills in the shape's attributes.
    builder->setAttributes(L"rule.lbc", L"Lot", 0, L"lot", none.get(), map.get());
    const Owned<const mox::InitialShape> shape(builder->createInitialShapeAndReset());
}

} // namespace fuzz
