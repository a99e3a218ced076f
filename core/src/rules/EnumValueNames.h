#pragma once

#include <cstdint>
#include <string>

// The name of an enum value of the rule language with "." for "$" ("object$front" reads
// "object.front"), widened; "" for -1 (no value set). util::RuntimeErrorST "No enum '<type>' found
// in map!" when the type or the value does not exist.
std::wstring enumValueName(const std::string& typeName, std::int32_t value);
