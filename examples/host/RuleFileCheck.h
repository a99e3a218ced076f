#pragma once

// Why the library refused a compiled rule file on disk, told from the file's own bytes and the
// library's logged cause.

#include <string>

namespace host {

// A sentence for the host's error line: not a compiled rule file (too short, or the wrong magic
// word), truncated at its last byte, or the library's cause. Empty when nothing can be said.
std::string ruleFileFault(const std::string& path, const std::string& libraryCause);

} // namespace host
