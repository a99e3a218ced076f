#pragma once

#include "mox/ContentType.h"

#include <ostream>
#include <string>

// Pieces shared by the XML of encoder and decoder descriptions.
namespace DescriptionXML {

// "CT_" and the content type's name in upper case (CT_GEOMETRY); std::invalid_argument
// "content type is out of range" above 13.
std::string contentTypeTag(mox::ContentType type);

// The merit in the default stream formatting (1000.0 is written 1000).
std::string meritText(double merit);

} // namespace DescriptionXML
