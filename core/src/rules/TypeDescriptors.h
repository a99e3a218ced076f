#pragma once

#include "mox/RuleFileInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Value type of a descriptor, as the rule file information reports it (0 void ... 8 str array).
using RuleValueType = mox::RuleValueType;

// Decodes the type that starts at position, stores it in out when given and returns the
// position after it. A position at the end, an "L" without ";" or a character that is no type
// throws moxx::StatusException 33 "decodeType() failed, desc was <descriptor>".
std::size_t decodeType(const std::string& descriptor, std::size_t position, RuleValueType* out, bool inArray = false);

// The number of parameters of a method descriptor. With types given, it holds the return type
// followed by the parameter types afterwards.
int countDescriptorParameters(const std::string& descriptor, std::vector<RuleValueType>* types);
