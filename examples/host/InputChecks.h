#pragma once

// What the host can tell is wrong with its inputs before the library fails on them with less to
// go on: usage errors (exit code 2) that name the path or the name and what exists instead.

#include "HostOptions.h"

#include "mox/RuleFileInfo.h"

#include <string>

namespace host {

// Plug-in paths that do not exist, an --out that is not a folder, a footprint file that is
// missing, empty or not named as an OBJ file. Throws UsageError.
void checkPaths(const HostOptions& options);

// A start rule the file lacks (a rule without parameters of that name); the error lists the
// file's rules. Throws UsageError.
void checkStartRule(const mox::RuleFileInfo& info, const std::string& startRule);

} // namespace host
