/*
 * Refuses bad input with a UsageError that names the option at fault. checkPaths needs only the
 * file system and can run before the library starts, while checkStartRule needs the opened rule
 * file.
 */
#include "InputChecks.h"

#include "Text.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace host {

namespace {

// The most rule names a refused --start-rule lists.
const std::size_t LISTED_RULES = 20;

// Lists only rules without parameters, the ones accepted as start rules.
std::vector<std::wstring> ruleNames(const mox::RuleFileInfo& info) {
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < info.getRuleCount(); ++i)
        if (info.getRule(i)->getParameterCount() == 0)
            names.emplace_back(info.getRule(i)->getName());
    return names;
}

} // namespace

void checkPaths(const HostOptions& options) {
    // With an error code the file system calls report failure through their result instead of
    // throwing, so a plug-in path that cannot be examined counts as not existing.
    std::error_code error;
    for (const std::string& dir : options.pluginDirs)
        if (!std::filesystem::exists(dir, error))
            throw UsageError(options.pluginsGiven
                                 ? "--plugins: '" + dir + "' does not exist"
                                 : "the plug-in folder '" + dir + "' beside the host does not exist; name the "
                                   "plug-ins with --plugins");
    // A missing output folder passes, because runHost creates it later.
    if (std::filesystem::exists(options.outDir, error) && !std::filesystem::is_directory(options.outDir, error))
        throw UsageError("--out: '" + options.outDir + "' exists and is not a folder");
    const std::string& obj = options.footprintObj;
    if (obj.empty())
        return;
    if (!std::filesystem::is_regular_file(obj, error))
        throw UsageError("--footprint-obj: '" + obj + "' is no file");
    const std::filesystem::path extension = std::filesystem::path(obj).extension();
    // Only these two spellings pass; "house.Obj" is refused.
    if (extension != ".obj" && extension != ".OBJ")
        throw UsageError("--footprint-obj: '" + obj + "' is not named as an OBJ file (.obj)");
    if (std::filesystem::file_size(obj, error) == 0)
        throw UsageError("--footprint-obj: '" + obj + "' is empty");
}

void checkStartRule(const mox::RuleFileInfo& info, const std::string& startRule) {
    const std::vector<std::wstring> names = ruleNames(info);
    for (const std::wstring& name : names)
        if (name == widen(startRule))
            return;
    std::string list;
    for (std::size_t i = 0; i < names.size() && i < LISTED_RULES; ++i)
        list += (i == 0 ? "" : ", ") + narrow(names[i]);
    // With 23 names the message lists 20 and ends in " and 3 more".
    if (names.size() > LISTED_RULES)
        list += " and " + std::to_string(names.size() - LISTED_RULES) + " more";
    throw UsageError("--start-rule: the rule file has no rule '" + startRule + "' without parameters; its rules: " +
                     (list.empty() ? "none" : list));
}

} // namespace host
