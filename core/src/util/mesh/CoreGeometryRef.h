#pragma once

class CoreGeometry;

// Counted handle of a CoreGeometry: while it points to a geometry it holds one reference; the
// handle that drops the last reference destroys the geometry.
class CoreGeometryRef {
public:
    // Takes a reference on the geometry unless it is null.
    explicit CoreGeometryRef(CoreGeometry* geometry = nullptr);
    CoreGeometryRef(const CoreGeometryRef& other);
    ~CoreGeometryRef();

    CoreGeometryRef& operator=(const CoreGeometryRef& source) { return assign(source); }
    // Takes a reference on the source's geometry before dropping this handle's, so assigning a
    // handle to itself (or to another handle of the same geometry) is harmless.
    CoreGeometryRef& assign(const CoreGeometryRef& source);
    // Holds `geometry` instead of the current one, in the same order: add, then release.
    void reset(CoreGeometry* geometry);

    CoreGeometry* get() const { return geometry; }
    CoreGeometry* operator->() const { return geometry; }
    CoreGeometry& operator*() const { return *geometry; }

private:
    CoreGeometry* geometry;
};
