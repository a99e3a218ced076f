/*
 * Counts references for the handles: taking a geometry adds one, and dropReference takes one off
 * and deletes the geometry at 0. Null handles hold no reference, and a pinned geometry never
 * reports 0.
 */
#include "util/mesh/CoreGeometryRef.h"

#include "util/mesh/CoreGeometry.h"

namespace {

void dropReference(CoreGeometry* geometry) {
    if (geometry != nullptr && geometry->release() == 0)
        delete geometry;
}

} // namespace

CoreGeometryRef::CoreGeometryRef(CoreGeometry* geometry) : geometry(geometry) {
    if (geometry != nullptr)
        geometry->addRef();
}

CoreGeometryRef::CoreGeometryRef(const CoreGeometryRef& other) : geometry(other.geometry) {
    if (geometry != nullptr)
        geometry->addRef();
}

CoreGeometryRef::~CoreGeometryRef() {
    dropReference(geometry);
}

CoreGeometryRef& CoreGeometryRef::assign(const CoreGeometryRef& source) {
    CoreGeometry* incoming = source.geometry;
    if (incoming != nullptr)
        incoming->addRef();
    // This may delete the old geometry and all it owns; incoming already has its reference by now.
    dropReference(geometry);
    geometry = incoming;
    return *this;
}

void CoreGeometryRef::reset(CoreGeometry* replacement) {
    // Adding before releasing keeps a geometry alive that this handle alone holds and is reset to.
    if (replacement != nullptr)
        replacement->addRef();
    dropReference(geometry);
    geometry = replacement;
}
