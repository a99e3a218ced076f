#pragma once

#include "moxx/BuiltinShapeAttributes.h"

#include <map>
#include <string>

using BuiltinShapeBoolGetter = bool (moxx::BuiltinShapeAttributes::*)() const;

// The bool-valued builtin shape attributes and their getters, walked in key order
// ("trim.horizontal" before "trim.vertical"). Built once, on first use; a failed build is tried
// again on the next call.
const std::map<std::wstring, BuiltinShapeBoolGetter>& builtinShapeBoolGetters();
