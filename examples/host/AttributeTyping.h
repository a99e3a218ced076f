#pragma once

// Rule attributes from the command line, typed by their declarations in the rule file.

#include "mox/AttributeMap.h"
#include "mox/RuleFileInfo.h"

#include <string>
#include <utility>
#include <vector>

namespace host {

// The declared attribute a command-line key names: the attribute of exactly that name, else the
// one attribute whose name ends in "$" and the key (an attribute of a style or an import).
// Throws UsageError when none or several match.
const mox::RuleFileInfo::Entry& findDeclaredAttribute(const mox::RuleFileInfo& info, const std::string& key);

// An attribute map holding every key=value item under its declared name and type: bools as
// "true" or "false", floats as finite numbers, strings as given, arrays as comma-separated items
// of their element type. Throws UsageError for unknown or ambiguous keys and values that do not
// parse. The caller destroys the map.
const mox::AttributeMap* buildRuleAttributes(const mox::RuleFileInfo& info,
                                             const std::vector<std::pair<std::string, std::string>>& items);

} // namespace host
