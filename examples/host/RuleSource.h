#pragma once

// Where the rule file comes from: a compiled rule file, entered in a resolve map of its own, or
// a rule package with its resolve map.

#include "Library.h"

#include "mox/ResolveMap.h"

#include <string>

namespace host {

struct RuleSource {
    Owned<const mox::ResolveMap> resolveMap;
    std::wstring ruleKey; // the key initial shapes name the rule file by
    std::wstring ruleURI; // the URI that key resolves to
};

// path ends in ".lbc" (the map holds the file's name as key) or ".lmp" (the package's map; its
// one ".lbc" key, or ruleKey when given). Throws UsageError for other names and for a package
// whose rule file cannot be told, LibraryError when the library cannot read the package.
RuleSource openRuleSource(const std::string& path, const std::string& ruleKey);

} // namespace host
