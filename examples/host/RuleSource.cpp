/*
 * Turns a rule path into a resolve map, a key and the URI behind that key. The suffix chooses the
 * way: a single file gets a new map with one entry, while a package brings its own map, in which
 * the key has to be found or confirmed. Wrong user choices end as UsageError, failed library calls
 * as LibraryError.
 */
#include "RuleSource.h"

#include "ErrorLog.h"
#include "HostOptions.h"
#include "Text.h"

#include "mox/Resources.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <vector>

namespace host {

namespace {

// The most keys a refusal lists; a package may hold thousands.
const std::size_t LISTED_KEYS = 20;

// Compares from the end and lowers only the text, so the suffix must be given in lower case:
// "A.LBC" matches ".lbc" but not ".LBC".
bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool endsWithNoCase(const std::wstring& text, const std::wstring& suffix) {
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](wchar_t a, wchar_t b) { return static_cast<wchar_t>(std::towlower(a)) == b; });
}

RuleSource fromRuleFile(const std::string& path) {
    RuleSource source;
    // The key is the file name without its folders: "rules/a.lbc" is entered as "a.lbc".
    source.ruleKey = widen(std::filesystem::path(path).filename().string());
    source.ruleURI = fileURI(path);
    Owned<mox::ResolveMapBuilder> builder(mox::ResolveMapBuilder::create());
    mox::Status status = builder->addEntry(source.ruleKey.c_str(), source.ruleURI.c_str(), 0);
    if (status != mox::STATUS_OK)
        throw LibraryError("cannot enter the rule file '" + path + "'", status);
    source.resolveMap.reset(builder->createResolveMap(&status));
    if (!source.resolveMap)
        throw LibraryError("cannot make the resolve map of '" + path + "'", status);
    return source;
}

// The package's keys, rule files (".lbc") first, one an indented line, at most LISTED_KEYS.
std::string listKeys(const std::vector<std::wstring>& rules, const std::vector<std::wstring>& others) {
    std::string text;
    std::size_t listed = 0;
    // Counts on past the limit so that the rest can be told: 25 keys give 20 lines and "... and 5
    // more".
    for (const auto* group : {&rules, &others})
        for (const std::wstring& key : *group)
            if (listed++ < LISTED_KEYS)
                text += "\n  " + narrow(key);
    if (listed > LISTED_KEYS)
        text += "\n  ... and " + std::to_string(listed - LISTED_KEYS) + " more";
    return text;
}

RuleSource fromPackage(const std::string& path, const std::string& ruleKey) {
    RuleSource source;
    mox::Status status = mox::STATUS_OK;
    // Emptied first so that the cause added to a failure below comes from this call and not from
    // an earlier one.
    errorLog().clear();
    source.resolveMap.reset(mox::createResolveMap(fileURI(path).c_str(), nullptr, &status));
    if (!source.resolveMap)
        throw LibraryError("cannot read the rule package '" + path + "'", status, errorLog().causeBeyond(status));
    const mox::ResolveMap& map = *source.resolveMap;
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    std::vector<std::wstring> rules, others;
    for (std::size_t i = 0; i < count; ++i)
        (endsWithNoCase(std::wstring(keys[i]), L".lbc") ? rules : others).emplace_back(keys[i]);
    // A given key only has to exist in the package; it need not end in ".lbc". Without one the
    // choice must be unambiguous, so no rule file and several rule files are both refused.
    if (!ruleKey.empty()) {
        source.ruleKey = widen(ruleKey);
        if (!map.hasKey(source.ruleKey.c_str()))
            throw UsageError("--rule-key: the package '" + path + "' holds no key '" + ruleKey + "'; its keys:" +
                             listKeys(rules, others));
    } else {
        if (rules.empty())
            throw UsageError("the rule package '" + path + "' holds no rule file (.lbc); its keys:" + listKeys(rules, others));
        if (rules.size() > 1)
            throw UsageError("the rule package '" + path +
                             "' holds several rule files; choose one with --rule-key:" + listKeys(rules, {}));
        source.ruleKey = rules.front();
    }
    // Having the key is not enough: a null string or a bad status still ends in an error.
    const wchar_t* uri = map.getString(source.ruleKey.c_str(), &status);
    if (uri == nullptr || status != mox::STATUS_OK)
        throw LibraryError("the rule package has no URI for '" + narrow(source.ruleKey) + "'", status);
    source.ruleURI = uri;
    return source;
}

} // namespace

RuleSource openRuleSource(const std::string& path, const std::string& ruleKey) {
    if (endsWithNoCase(path, ".lbc")) {
        // Refused instead of ignored, since the key of a single file is always its own name.
        if (!ruleKey.empty())
            throw UsageError("--rule-key goes with a rule package (.lmp) only");
        return fromRuleFile(path);
    }
    if (endsWithNoCase(path, ".lmp"))
        return fromPackage(path, ruleKey);
    throw UsageError("--rule needs a compiled rule file (.lbc) or a rule package (.lmp), not '" + path + "'");
}

} // namespace host
