/*
 * Makes names legal and unique. legalize alters only file names, patching illegal characters,
 * outer dots or spaces and reserved device names with underscores. uniquify asks the given
 * namespace for an unused name, using one delimiter for file names and another for the rest. The
 * record of used names lives in the namespace object, so names are unique only among calls that
 * share it.
 */
#include "core/moxx/encodeprep/DefaultNamespaceInfo.h"
#include "moxx/NamePreparator.h"
#include "moxx/StatusException.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

// The characters that file names may not hold, besides the control characters.
constexpr wchar_t ILLEGAL_FILE_NAME_CHARACTERS[] = L"<>:\"/\\|?*#[]@!";

bool isIllegalInFileName(wchar_t c) {
    return c < 0x20 || std::wstring_view(ILLEGAL_FILE_NAME_CHARACTERS).find(c) != std::wstring_view::npos;
}

void replaceIllegalFileNameCharacters(std::wstring& text) {
    std::replace_if(text.begin(), text.end(), isIllegalInFileName, L'_');
}

// Device names that file systems reserve; compared exactly, so only the lower-case forms.
const std::unordered_set<std::wstring>& reservedDeviceNames() {
    static const std::unordered_set<std::wstring> names = {
        L"com1", L"com2", L"com3", L"com4", L"com5", L"com6", L"com7", L"com8", L"com9", L"lpt1", L"lpt2",
        L"lpt3", L"lpt4", L"lpt5", L"lpt6", L"lpt7", L"lpt8", L"lpt9", L"con",  L"nul",  L"prn"};
    return names;
}

// Built while the library loads, before any caller can run.
[[maybe_unused]] const bool reservedNamesReady = !reservedDeviceNames().empty();

bool isEndReplaced(wchar_t c) {
    return c == L'.' || c == L' ';
}

} // namespace

namespace moxx {

DefaultNamePreparator::DefaultNamePreparator(const std::wstring& delimiter, const std::wstring& filenameDelimiter)
    : delimiter(delimiter), filenameDelimiter(filenameDelimiter) {}

DefaultNamePreparator::~DefaultNamePreparator() = default;

NamePreparator::NamespaceInfoPtr DefaultNamePreparator::newNamespace() {
    return std::make_shared<DefaultNamespaceInfo>();
}

void DefaultNamePreparator::legalize(std::wstring& name, Entity entity) {
    if (entity != ENTITY_FILE)
        return;
    replaceIllegalFileNameCharacters(name);
    // front() and back() need at least one character. The name "." is already "_" when its back is
    // tested.
    if (!name.empty()) {
        if (isEndReplaced(name.front()))
            name.front() = L'_';
        if (isEndReplaced(name.back()))
            name.back() = L'_';
    }
    // Compares the whole name after the replacements: "con" becomes "con_", while "con.txt"
    // matches no entry and stays.
    if (reservedDeviceNames().count(name) != 0)
        name += L"_";
}

void DefaultNamePreparator::uniquify(std::wstring& name, Entity entity, const NamespaceInfoPtr& ns) {
    auto* names = dynamic_cast<DefaultNamespaceInfo*>(ns.get());
    // The cast gives null both for an empty pointer and for a namespace of another type.
    if (names == nullptr)
        throw StatusException(mox::STATUS_ILLEGAL_VALUE, "Illegal namespace object.");
    if (entity != ENTITY_FILE) {
        name = names->makeUnique(name, delimiter);
        return;
    }
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        name = names->makeUnique(name, filenameDelimiter);
        return;
    }
    // Only the stem is recorded, so names that differ in their extension alone collide.
    const std::wstring extension = name.substr(dot);
    // "a.b.png" splits at its last dot into "a.b" and ".png", so a counter goes before the
    // extension. After "a.png", the name "a.jpg" also gets a counter, since its stem "a" is taken.
    name = names->makeUnique(name.substr(0, dot), filenameDelimiter) + extension;
}

void DefaultNamePreparator::setDelimiter(const std::wstring& value) {
    delimiter = value;
}

void DefaultNamePreparator::setFilenameDelimiter(const std::wstring& value) {
    filenameDelimiter = value;
    // uniquify puts this text into file names, so it gets the same character replacement: "/"
    // becomes "_".
    replaceIllegalFileNameCharacters(filenameDelimiter);
}

} // namespace moxx
