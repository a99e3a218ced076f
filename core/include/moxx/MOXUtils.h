#pragma once

#include "mox/API.h"
#include "mox/Object.h"

#include <string>

namespace moxx::MOXUtils {

// The object's whole XML text. Throws std::invalid_argument for a null object.
MOX_CORE_API std::string objectToXML(const mox::Object* object);

} // namespace moxx::MOXUtils
