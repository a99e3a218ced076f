/*
 * Turns a rule index from bytecode into the strings shown for that rule: its name, the name with
 * its leading part, its parameter codes, or the last two joined. The getters look the index up
 * through ruleMethodOf and give an empty string when it returns null, so a new getter needs the
 * same null check before it reads the method.
 */
#include "rules/LBC.h"
#include "vm/ShapePlacement.h"

#include <algorithm>

namespace {

void dollarsToDots(std::wstring& text, std::size_t from) {
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(), L'$', L'.');
}

} // namespace

// The index comes from rule bytecode: one that names no rule call entry counts as no rule.
const LBC::RuleMethod* ruleMethodOf(const LBC& lbc, std::int32_t ruleIndex) {
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (ruleIndex <= 0 || static_cast<std::size_t>(ruleIndex) >= lbc.entries.size())
        return nullptr;
    const LBC::CPEntry* entry = lbc.entries[static_cast<std::size_t>(ruleIndex)];
    return entry != nullptr && entry->kind == LBC::CPEntry::RULE_CALL ? entry->ruleMethod() : nullptr;
}

// For example "a$b$c" gives "b.c", and a name ending in its only "$" gives an empty string.
std::wstring ruleNameFromMethodName(const std::wstring& methodName) {
    const std::size_t first = methodName.find(L'$');
    if (first == std::wstring::npos)
        return methodName;
    std::wstring name = methodName.substr(first + 1);
    dollarsToDots(name, 0);
    return name;
}

namespace ShapeUtilsValues {

std::wstring getStyledRuleName(const LBC& lbc, std::int32_t ruleIndex) {
    const LBC::RuleMethod* method = ruleMethodOf(lbc, ruleIndex);
    if (method == nullptr)
        return {};
    std::wstring name = method->name;
    const std::size_t first = name.find(L'$');
    // The first "$" stays as the separator and only later ones become dots: "a$b$c" gives "a$b.c".
    if (first != std::wstring::npos)
        dollarsToDots(name, first + 1);
    return name;
}

std::wstring getRuleName(const LBC& lbc, std::int32_t ruleIndex) {
    const LBC::RuleMethod* method = ruleMethodOf(lbc, ruleIndex);
    return method != nullptr ? ruleNameFromMethodName(method->name) : std::wstring();
}

std::wstring getRuleParameters(const LBC& lbc, std::int32_t ruleIndex) {
    const LBC::RuleMethod* method = ruleMethodOf(lbc, ruleIndex);
    if (method == nullptr)
        return {};
    // The argument count comes from the rule file: no more kinds are read than there are.
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(method->argumentCount, 0)), method->localKinds.size());
    // A rule without arguments, or with a negative count, still gives "()", which sets it apart
    // from the empty string of an unknown rule.
    std::wstring codes = L"(";
    for (std::size_t i = 0; i < count; ++i) {
        switch (method->localKinds[i]) {
        case 0: codes += L'b'; break;
        case 1: codes += L'f'; break;
        case 2: {
            // The element kinds may be a shorter list than the local kinds; a missing one counts
            // as -1 and gives the plain "s". Local kinds 1, 0, 2 with element kind 1 for the third
            // give "(fbF)".
            const std::int32_t element = i < method->localElementKinds.size() ? method->localElementKinds[i] : -1;
            codes += element == 0 ? L'B' : element == 1 ? L'F' : element == 2 ? L'S' : L's';
            break;
        }
        // Another kind adds no letter, so the codes can be fewer than the arguments.
        default: break;
        }
    }
    return codes + L")";
}

std::wstring getStyledRuleSignature(const LBC& lbc, std::int32_t ruleIndex) {
    if (ruleMethodOf(lbc, ruleIndex) == nullptr)
        return {};
    return getStyledRuleName(lbc, ruleIndex) + getRuleParameters(lbc, ruleIndex);
}

} // namespace ShapeUtilsValues
