/*
 * Streams x, y and z in parentheses, separated by commas.
 */
#include "util/VectorStream.h"

namespace util {

std::ostream& operator<<(std::ostream& out, const Vector3<float>& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

} // namespace util
