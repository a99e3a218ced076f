#pragma once

// The host's command line: options, their defaults and the usage text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host {

// A command line the host refuses (exit code 2).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HostOptions {
    std::vector<std::string> pluginDirs; // default: the plug-in folders of the build
    bool pluginsGiven = false;           // pluginDirs came from --plugins
    std::string rule;                    // a compiled rule file (.lbc) or a rule package (.lmp)
    std::string ruleKey;                 // the package's rule file, when it holds several
    std::string startRule;               // default: the rule annotated as start rule
    std::string footprint;               // "x,z x,z ..."
    std::string footprintObj;            // or an OBJ file of one footprint
    std::int32_t seed = 0;
    std::vector<std::pair<std::string, std::string>> attributes; // --attr key=value, in order
    std::int32_t threads = 0;
    std::string encoder = "obj";
    std::string outDir = "out";
    std::size_t timing = 0; // footprints per timing run; 0: a plain run
    bool progress = false;
    bool help = false;
};

// Parses argv[1..]; throws UsageError for unknown options, missing or malformed values and
// combinations the host does not take. defaultThreads is the worker count without --threads.
HostOptions parseArguments(int argc, const char* const* argv, std::vector<std::string> defaultPluginDirs,
                           std::int32_t defaultThreads);

std::string usageText(const std::string& program);

} // namespace host
