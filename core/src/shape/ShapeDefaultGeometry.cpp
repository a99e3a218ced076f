#include "shape/Shape.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssets.h"
#include "util/RuntimeErrorST.h"
#include "util/mesh/CoreGeometry.h"

namespace {

// The builtin "cube" asset's own core geometry: the same object that the geometry converter
// knows the asset by, never a copy.
CoreGeometryRef* holdBuiltinCube() {
    const auto cube = std::dynamic_pointer_cast<GeometryImpl>(
        BuiltinAssets::getBuiltinGeometry(moxx::URIUtils::createBuiltinURI(L"cube")));
    if (!cube)
        throw util::RuntimeErrorST("Shape::getDefaultGeometry(): the builtin cube has no core geometry");
    auto holder = std::make_unique<CoreGeometryRef>();
    cube->getCoreGeometry(*holder, nullptr);
    // Every root shape and most of their successors share it: a count would be written on every
    // shape copy and free on every worker.
    if (holder->get() != nullptr)
        holder->get()->pinForProcess();
    return holder.release();
}

} // namespace

CoreGeometry* Shape::getDefaultGeometry() {
    // Made once, thread-safe; pinned for the life of the process, so no shape ever releases it.
    static CoreGeometryRef* const holder = holdBuiltinCube();
    return holder->get();
}
