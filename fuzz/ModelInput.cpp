#include "ModelInput.h"

#include "FuzzSupport.h"

#include "mox/InitialShape.h"
#include "mox/ResolveMap.h"

#include <string>

namespace fuzz {

void resolveModel(const std::uint8_t* data, std::size_t size, const wchar_t* extension) {
    startLibrary();
    const std::wstring key = std::wstring(L"in") + extension;
    Owned<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    mapBuilder->addEntry(key.c_str(), memoryURI(data, size, extension).c_str(), 0);
    const Owned<const mox::ResolveMap> map(mapBuilder->createResolveMap());
    Owned<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
    // No cache: an input at the address of an earlier one must be decoded again.
    (void)builder->resolveGeometry(key.c_str(), map.get(), nullptr);
}

} // namespace fuzz
