/*
 * Converts points and angles between the four coordinate systems and turns or moves a shape's
 * scope in any of them. The frame helpers read the shape's pivot and scope, toObject stacks them,
 * and chain picks the right product or its inverse for a pair of systems. The world origin stays
 * out of these matrices, so code that handles world points adds or subtracts it separately. The
 * two moving functions build on the same frames and store their result in the shape's scope
 * rotation or translation.
 */
#include "builtins/values/Coordinates.h"

#include "shape/Shape.h"

namespace values {

namespace {

using M = util::Matrix<float>;
using V = util::Vector3<float>;

// The right factor acts on a point first: product(pivotFrame, scopeFrame) takes scope coordinates
// to pivot space and then to object space. Swapping the arguments gives a different map.
M product(const M& a, const M& b) {
    M out;
    M::multiply(out, a, b);
    return out;
}

M inverse(const M& m) {
    M out;
    m.invert(out);
    return out;
}

V toFloat(const Triple& p) {
    return V(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

Triple widen(const V& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}

V eulerOf(const M& m) {
    return m.toEulerAngles();
}

// Relies on the enumerators running from 0 to 3 without gaps, with OBJECT and WORLD at the ends;
// -1 and 4 are both rejected.
bool validSystem(std::int32_t s) {
    return s >= OBJECT && s <= WORLD;
}

// Pivot space to object space, and scope space to pivot space (without the scope size).
M pivotFrame(const Shape& shape) {
    return Shape::makePivotMatrix(shape.pivotPosition, shape.pivotOrientation);
}
M scopeFrame(const Shape& shape) {
    return shape.getScopePlacement();
}

// The map of system s (object, pivot or scope) into object space.
M toObject(const Shape& shape, std::int32_t s) {
    if (s == OBJECT)
        return M();
    if (s == PIVOT)
        return pivotFrame(shape);
    // Reached for every value other than OBJECT and PIVOT, so WORLD must be handled before
    // calling.
    return product(pivotFrame(shape), scopeFrame(shape));
}

// The matrix taking coordinates of `from` to those of `to` (without the world offset): upward
// the product of the frames, downward and out of world its inverse.
M chain(const Shape& shape, const WorldPlacement& world, std::int32_t from, std::int32_t to) {
    if (to == WORLD)
        return product(world.rotation, toObject(shape, from));
    if (from == WORLD)
        return inverse(product(world.rotation, toObject(shape, to)));
    // The systems must differ here, as equal ones would yield an inverse frame instead of the
    // identity. SCOPE to PIVOT needs the scope frame alone; the other pairs left on this branch
    // end in OBJECT, so toObject(from) is the whole map.
    if (from > to)
        return from == SCOPE && to == PIVOT ? scopeFrame(shape) : toObject(shape, from);
    return inverse(to == SCOPE && from == PIVOT ? scopeFrame(shape) : toObject(shape, to));
}

// The transpose of the rotation part: the inverse of a rotation.
M transposedRotation(const M& m) {
    M t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t(r, c) = m(c, r);
    return t;
}

} // namespace

Triple convertPosition(const Shape& shape, const WorldPlacement& world, std::int32_t from, std::int32_t to,
                       const Triple& p) {
    if (!validSystem(from) || !validSystem(to))
        return {0.0, 0.0, 0.0};
    if (from == to)
        return p;
    const M c = chain(shape, world, from, to);
    if (from == WORLD) {
        // The origin is subtracted before narrowing to float. Near 500000 a float moves in steps
        // of 0.03125, so a point 1.03 from such an origin would lose its fraction if narrowed
        // first.
        const Triple d{p[0] - world.origin[0], p[1] - world.origin[1], p[2] - world.origin[2]};
        return widen(c.transformPoint(toFloat(d)));
    }
    Triple q = widen(c.transformPoint(toFloat(p)));
    if (to == WORLD)
        for (int i = 0; i < 3; ++i)
            q[i] += world.origin[i];
    return q;
}

Triple convertOrientation(const Shape& shape, const WorldPlacement& world, std::int32_t from, std::int32_t to,
                          const Triple& angles) {
    if (!validSystem(from) || !validSystem(to))
        return {0.0, 0.0, 0.0};
    if (from == to)
        return angles;
    // Angles have no position, so the world origin plays no part. The result is read back from a
    // matrix and can be a different triple for the same rotation.
    M c = chain(shape, world, from, to);
    c.rotate(toFloat(angles));
    return widen(eulerOf(c));
}

void rotateInSystem(Shape& shape, const WorldPlacement& world, std::int32_t mode, std::int32_t system,
                    const Triple& anglesIn) {
    if ((mode != ABS && mode != REL) || !validSystem(system))
        return;
    const V a = toFloat(anglesIn);
    switch (system) {
    // REL adds angle by angle without composing rotations: (0, 30, 0) and (0, 15, 0) give (0, 45,
    // 0).
    case PIVOT: shape.scopeRotation = mode == ABS ? a : shape.scopeRotation + a; return;
    case SCOPE: {
        // Both modes compose the angles with the current scope rotation; mode is not consulted.
        M m = M::makeRotation(shape.scopeRotation);
        m.rotate(a);
        shape.scopeRotation = eulerOf(m);
        return;
    }
    case OBJECT: {
        const M p = pivotFrame(shape);
        M m = inverse(p);
        m.rotate(a);
        // The scope rotation is relative to the pivot, hence the leading inverse. REL goes on to
        // reapply the pivot and the present scope frame, so the turn is added about object axes
        // instead of replacing the rotation.
        if (mode == REL)
            m = product(product(m, p), scopeFrame(shape));
        shape.scopeRotation = eulerOf(m);
        return;
    }
    default: { // WORLD
        if (mode == ABS) {
            M m = inverse(product(world.rotation, pivotFrame(shape)));
            m.rotate(a);
            shape.scopeRotation = eulerOf(m);
        } else {
            const M wr = product(world.rotation, M::makeRotation(shape.pivotOrientation));
            // The transpose stands in for the inverse only because wr is built from rotations,
            // which requires world.rotation to be one.
            M m = transposedRotation(wr);
            m.rotate(a);
            m = product(product(m, wr), M::makeRotation(shape.scopeRotation));
            shape.scopeRotation = eulerOf(m);
        }
        return;
    }
    }
}

void translateInSystem(Shape& shape, const WorldPlacement& world, std::int32_t mode, std::int32_t system,
                       const Triple& vIn) {
    if ((mode != ABS && mode != REL) || !validSystem(system))
        return;
    const V v = toFloat(vIn);
    switch (system) {
    case SCOPE:
        if (mode == ABS)
            shape.scopeTranslation = V(0.f, 0.f, 0.f);
        shape.translateLocal(v);
        return;
    case PIVOT: {
        const M a = product(world.rotation, pivotFrame(shape));
        // The inverse undoes the map, so offset equals v up to single-precision rounding; dropping
        // the round trip could change the low bits of results.
        const V offset = inverse(a).transformPoint(a.transformPoint(v));
        shape.scopeTranslation = mode == ABS ? offset : shape.scopeTranslation + offset;
        return;
    }
    case OBJECT: {
        const M m = product(pivotFrame(shape), M::makeRotation(shape.scopeRotation));
        const V offset = inverse(m).transformDirection(v);
        shape.scopeTranslation = mode == ABS ? offset : shape.scopeTranslation + offset;
        return;
    }
    default: { // WORLD
        const M inv = inverse(product(world.rotation, pivotFrame(shape)));
        // REL treats v as a displacement, which the origin must not affect. ABS treats it as a
        // world point, so the origin comes off in double first.
        if (mode == REL) {
            shape.scopeTranslation += inv.transformDirection(v);
        } else {
            const Triple d{vIn[0] - world.origin[0], vIn[1] - world.origin[1], vIn[2] - world.origin[2]};
            shape.scopeTranslation = inv.transformPoint(toFloat(d));
        }
        return;
    }
    }
}

} // namespace values
