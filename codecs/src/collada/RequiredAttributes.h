#pragma once

#include <span>
#include <string_view>

namespace collada {

// The attributes the COLLADA 1.4.1 and 1.5 schemas require of an element as a child of an element
// named parent (empty: anywhere): what every declaration of it there requires, in either version,
// else what every declaration of it anywhere requires; sorted, empty for any other element. The
// table is generated from the packaged schemas at build time.
std::span<const std::string_view> requiredAttributes(std::string_view parent, std::string_view element);

} // namespace collada
