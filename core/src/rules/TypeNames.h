#pragma once

#include <cstddef>
#include <string>

// Type names of descriptors for code listings and pool descriptions.
namespace typenames {

// The name of the field type that starts at pos ("int", "java.lang.String", "[double"); pos
// moves past it. Any other leading character writes "unknown field type:<c>" to standard error
// and fails with "Reading LBC failed: Unknown field type: <c>".
std::string fieldTypeName(const std::string& descriptor, std::size_t& pos);
std::string fieldTypeName(const std::string& descriptor);

// Leading "[" become trailing "[]" pairs; every "$" and "/" becomes ".".
std::string readable(const std::string& name);

} // namespace typenames
