#pragma once

#include "moxx/BuiltinShapeAttributes.h"

#include <string>
#include <unordered_map>
#include <vector>

using BuiltinShapeFloatGetter = double (moxx::BuiltinShapeAttributes::*)() const;
using BuiltinShapeStringGetter = const std::wstring& (moxx::BuiltinShapeAttributes::*)() const;

// The float (95) and string (17) builtin shape attributes with their virtual getters; the bool
// ones are builtinShapeBoolGetters. Each table is built once, on first use.
const std::unordered_map<std::wstring, BuiltinShapeFloatGetter>& builtinShapeFloatGetters();
const std::unordered_map<std::wstring, BuiltinShapeStringGetter>& builtinShapeStringGetters();

// All 114 keys: the bool keys, then the float keys, then the string keys, each group in getter
// order.
const std::vector<std::wstring>& builtinShapeKeyList();
