#include "moxx/MOXUtils.h"

#include "util/XMLUtils.h"

#include <stdexcept>

namespace moxx::MOXUtils {

std::string objectToXML(const mox::Object* object) {
    if (object == nullptr)
        throw std::invalid_argument("object pointer is not valid");
    return util::XMLUtils::readObjectXML(object, 4096);
}

} // namespace moxx::MOXUtils
