#include "rules/CompilerVersion.h"

#include "rules/AttributeKeyTranslator.h"
#include "rules/LBC.h"
#include "rules/RuleFileInfoImpl.h"

#include <cwctype>

namespace {

// One "%d" of a wide scan: skips blanks, reads an optional sign and digits (wrapping like an
// unsigned 32-bit number); false when no digit follows.
bool scanNumber(const std::wstring& text, std::size_t& pos, std::uint32_t& out) {
    while (pos < text.size() && std::iswspace(static_cast<wint_t>(text[pos])))
        ++pos;
    bool negative = false;
    std::size_t p = pos;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-'))
        negative = text[p++] == L'-';
    if (p >= text.size() || text[p] < L'0' || text[p] > L'9')
        return false;
    std::uint32_t value = 0;
    for (; p < text.size() && text[p] >= L'0' && text[p] <= L'9'; ++p)
        value = value * 10u + static_cast<std::uint32_t>(text[p] - L'0');
    out = negative ? 0u - value : value;
    pos = p;
    return true;
}

// "%d.%d": numbers the scan does not reach stay 0.
util::Version parseVersion(const std::wstring& text) {
    util::Version version;
    std::size_t pos = 0;
    if (!scanNumber(text, pos, version.major))
        return version;
    if (pos >= text.size() || text[pos] != L'.')
        return version;
    ++pos;
    scanNumber(text, pos, version.minor);
    return version;
}

std::wstring text(const util::Version& v) {
    return std::to_wstring(v.major) + L"." + std::to_wstring(v.minor);
}

} // namespace

std::pair<util::Version, util::Version> readCompilerVersions(const RuleFileInfoImpl& info) {
    std::wstring compiler, language;
    for (const AnnotationImpl& annotation : info.annotations) {
        if (annotation.name != L"@_VERSION")
            continue;
        for (const AnnotationArgumentImpl& argument : annotation.arguments) {
            if (argument.key == L"lumoc")
                compiler = argument.stringValue;
            else if (argument.key == L"lumo")
                language = argument.stringValue;
        }
        break;
    }
    return {compiler.empty() ? util::Version{} : parseVersion(compiler),
            language.empty() ? util::Version{} : parseVersion(language)};
}

void checkCompilerVersion(const util::Version& v, std::vector<std::wstring>& errors,
                          std::vector<std::wstring>& warnings) {
    const util::Version& u = SUPPORTED_COMPILER_VERSION;
    if (v.major > u.major)
        errors.push_back(L"Unsupported LumoC version " + text(v) + L" : major number larger than current (" + text(u) +
                         L")");
    else if (v.major < u.major)
        warnings.push_back(L"Potentially unsupported LumoC version " + text(v) +
                           L" : major number smaller than current (" + text(u) + L")");
    else if (v.minor > u.minor)
        warnings.push_back(L"Potentially unsupported LumoC version " + text(v) + L" : newer than current (" + text(u) +
                           L")");
    if (v.isBelow(LOWEST_UNPROBLEMATIC_COMPILER_VERSION.major, LOWEST_UNPROBLEMATIC_COMPILER_VERSION.minor))
        warnings.push_back(L"Potentially problematic LumoC version " + text(v) +
                           L" : recompiling with current Lumo Compiler (" + text(u) + L") is recommended.");
}

void registerAttributeTypes(const RuleFileInfoImpl& info, LBC& lbc, std::vector<std::wstring>& errors) {
    for (const EntryImpl& entry : info.attributes) {
        if (!entry.parameters.empty())
            continue;
        std::int32_t code = 0;
        switch (entry.returnType) {
        case mox::RVT_BOOL: code = 1; break;
        case mox::RVT_FLOAT: code = 2; break;
        case mox::RVT_STRING: code = 3; break;
        case mox::RVT_BOOL_ARRAY: code = 4; break;
        case mox::RVT_FLOAT_ARRAY: code = 5; break;
        case mox::RVT_STRING_ARRAY: code = 6; break;
        default:
            errors.push_back(L"Attribute " + entry.name + L" has unknown type " +
                             std::to_wstring(static_cast<std::int32_t>(entry.returnType)));
            continue;
        }
        lbc.attributeTypes[entry.name] = code;
        for (AttributeKeyTranslator translate : attributeKeyTranslators()) {
            std::wstring translated;
            if (!translate(entry.name, translated, lbc.compilerVersion))
                break;
            lbc.attributeTypes[translated] = code;
        }
    }
}
