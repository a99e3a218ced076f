#pragma once

#include <span>
#include <string_view>

namespace collada {

// The attributes the COLLADA 1.4.1 and 1.5 schemas require of an element in every declaration of
// it (an element declared in several places or versions keeps what they all require), sorted;
// empty for any other element. The table is generated from the packaged schemas at build time.
std::span<const std::string_view> requiredAttributes(std::string_view element);

} // namespace collada
