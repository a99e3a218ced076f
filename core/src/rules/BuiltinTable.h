#pragma once

#include "rules/RuleTables.h"

#include <cstdint>
#include <string>
#include <unordered_map>

// Lookup from name + descriptor (for example "abs(D)D") to builtin id: the 599 table keys and
// the native-array aliases.
using BuiltinLookupTable = std::unordered_map<std::string, std::int32_t>;

// The process-wide lookup table, built on the first call; concurrent first callers wait for it.
const BuiltinLookupTable& getBuiltinTable();

// The builtin id of name + descriptor, or -1.
std::int32_t findBuiltin(const std::string& name, const std::string& descriptor);

// The name of a builtin id, or nullptr outside 0..598 (599 stands for "no builtin").
const char* builtinName(std::int32_t id);
