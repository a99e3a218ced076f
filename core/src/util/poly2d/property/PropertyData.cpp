/*
 * Gives the abstract property interface its one out-of-line member, the virtual destructor.
 */
#include "util/poly2d/property/PropertyData.h"

namespace util::poly2d {

PropertyData::~PropertyData() = default;

} // namespace util::poly2d
