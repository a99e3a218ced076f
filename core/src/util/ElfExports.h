#pragma once

#include <set>
#include <string>

namespace util {

// Reads the dynamic symbol table of an ELF shared object from its file, without loading it or
// running any of its code. Throws std::runtime_error "not an ELF shared object" for anything that
// is not a well-formed 64-bit little-endian shared object.
std::set<std::string> readElfExports(const std::string& path);

} // namespace util
