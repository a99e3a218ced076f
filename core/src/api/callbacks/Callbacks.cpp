/*
 * Supplies default behaviour for callbacks: coordinates computed from a position in metres, and a
 * statistics hook that accepts everything and does nothing.
 */
#include "mox/Callbacks.h"

#include <cmath>

namespace mox {

namespace {

// The earth's circumference at the equator in metres.
constexpr double EARTH_CIRCUMFERENCE = 40075016.68557849;

} // namespace

double Callbacks::lumoGetCoord(std::size_t, CoordSelector selector, double x, double y, double z, Status* status) {
    if (status != nullptr)
        *status = STATUS_OK;
    switch (selector) {
    case COORD_PROJECTED_X: return x;
    // The z axis points south, so north is its negative.
    case COORD_PROJECTED_Y: return -z;
    case COORD_LATITUDE: return std::fmod(-z * 360.0 / EARTH_CIRCUMFERENCE, 90.0);
    // Metres become degrees: a quarter of the circumference, x = 10018754.17, gives 90.
    case COORD_LONGITUDE: return std::fmod(x * 360.0 / EARTH_CIRCUMFERENCE, 180.0);
    case COORD_ELEVATION: return y;
    case COORD_ORIGIN_OFFSET_X:
    case COORD_ORIGIN_OFFSET_Y:
    case COORD_ORIGIN_OFFSET_Z: return 0.0;
    default:
        // Replaces the STATUS_OK set on entry.
        if (status != nullptr)
            *status = STATUS_UNSPECIFIED_ERROR;
        return 0.0;
    }
}

Status SimpleOutputCallbacks::logStats(std::uint64_t, const std::size_t*, std::size_t, ContentType,
                                       const AttributeMap*) {
    return STATUS_OK;
}

} // namespace mox
