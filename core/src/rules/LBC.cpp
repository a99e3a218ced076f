/*
 * Gives typed access to linked constant-pool entries and frees them: the accessors and the
 * destructor both choose the type of the untyped payload by the entry's kind. It also derives the
 * import prefix of a called rule from the rule's name and the "_$IMPORTS" annotations, and caches
 * it per pool index. Linking must be finished before the first prefix query, because the linker
 * fills entries and ruleFileInfo without taking importPrefixMutex.
 */
#include "rules/LBC.h"

#include "rules/RuleFileInfoImpl.h"
#include "util/RuntimeErrorST.h"

void RuleFileInfoDeleter::operator()(const RuleFileInfoImpl* info) const {
    if (info != nullptr)
        info->destroy();
}

LBC::CPEntry::~CPEntry() = default;

namespace {
// T must be the type that the linker stored for this kind, since the cast from void* checks
// nothing.
template <typename T> T* payloadIf(const LBC::CPEntry& entry, std::int32_t kind) {
    return entry.kind == kind ? static_cast<T*>(entry.payload) : nullptr;
}
} // namespace

const std::shared_ptr<std::wstring>* LBC::CPEntry::stringConstant() const {
    return payloadIf<std::shared_ptr<std::wstring>>(*this, STRING_CONSTANT);
}
const double* LBC::CPEntry::doubleConstant() const {
    return payloadIf<double>(*this, DOUBLE_CONSTANT);
}
const std::int32_t* LBC::CPEntry::intConstant() const {
    return payloadIf<std::int32_t>(*this, INT_CONSTANT);
}
LBC::RuleMethod* LBC::CPEntry::ruleMethod() const {
    return payloadIf<RuleMethod>(*this, RULE_CALL);
}
const std::int32_t* LBC::CPEntry::builtinId() const {
    return payloadIf<std::int32_t>(*this, BUILTIN_CALL);
}
const std::int32_t* LBC::CPEntry::selectorIndex() const {
    return payloadIf<std::int32_t>(*this, SELECTOR);
}
const std::shared_ptr<LBC::Enum>* LBC::CPEntry::enumConstant() const {
    return payloadIf<std::shared_ptr<Enum>>(*this, ENUM_CONSTANT);
}

LBC::LBC() = default;

LBC::~LBC() {
    for (CPEntry* entry : entries) {
        if (entry == nullptr)
            continue;
        // Deleting the entry does not free its payload, so a new kind with a payload needs a case
        // here with the exact stored type.
        switch (entry->kind) {
        case CPEntry::STRING_CONSTANT: delete static_cast<std::shared_ptr<std::wstring>*>(entry->payload); break;
        case CPEntry::ENUM_CONSTANT: delete static_cast<std::shared_ptr<Enum>*>(entry->payload); break;
        case CPEntry::RULE_CALL: delete static_cast<RuleMethod*>(entry->payload); break;
        case CPEntry::DOUBLE_CONSTANT: delete static_cast<double*>(entry->payload); break;
        case CPEntry::INT_CONSTANT:
        case CPEntry::BUILTIN_CALL:
        case CPEntry::SELECTOR: delete static_cast<std::int32_t*>(entry->payload); break;
        default: break; // no payload
        }
        delete entry;
    }
}

const std::shared_ptr<const std::wstring>& LBC::emptyPrefix() {
    static const std::shared_ptr<const std::wstring> empty = std::make_shared<const std::wstring>();
    return empty;
}

std::shared_ptr<const std::wstring> LBC::getImportPrefix(std::int32_t cpIndex) {
    std::lock_guard<std::mutex> lock(importPrefixMutex);
    // The index comes from rule bytecode: anything but a RULE_CALL entry has no prefix.
    if (cpIndex < 0 || static_cast<std::size_t>(cpIndex) >= entries.size())
        return emptyPrefix();
    const CPEntry* entry = entries[static_cast<std::size_t>(cpIndex)];
    const RuleMethod* method = entry != nullptr ? entry->ruleMethod() : nullptr;
    if (method == nullptr)
        return emptyPrefix();

    // Reserving for the whole pool once means that the later resizes, which stop at cpIndex + 1,
    // do not reallocate.
    if (importPrefixes.empty())
        importPrefixes.reserve(entries.size());
    if (static_cast<std::size_t>(cpIndex) >= importPrefixes.size())
        importPrefixes.resize(static_cast<std::size_t>(cpIndex) + 1);
    std::shared_ptr<const std::wstring>& slot = importPrefixes[static_cast<std::size_t>(cpIndex)];
    // If the search throws, the slot stays null and the next call for this index searches again.
    if (!slot)
        slot = findImportPrefix(method->name);
    return slot;
}

std::shared_ptr<const std::wstring> LBC::findImportPrefix(const std::wstring& name) const {
    const std::size_t first = name.find(L'$');
    const std::size_t last = name.rfind(L'$');
    if (first == std::wstring::npos || first == last)
        return emptyPrefix();
    // Keeps what lies between the first and the last "$": "init$proj$lib$run" gives "proj$lib",
    // which becomes "proj.lib" below.
    std::wstring s = name.substr(first + 1, last - first - 1);
    if (s.size() >= 4 && (s.compare(0, 4, L"_$r_") == 0 || s.compare(0, 4, L"_$f_") == 0)) {
        const std::size_t t = s.rfind(L'$');
        // The last "$" is the marker's own, so no prefix follows; t - 4 would wrap around here.
        if (t == 1)
            return emptyPrefix();
        // Drops the 4-character marker and the last part: "_$r_x$y" has t = 5 and leaves "x".
        s = s.substr(4, t - 4);
    }
    for (wchar_t& c : s)
        if (c == L'$')
            c = L'.';

    bool armed = false;
    const std::wstring* path = nullptr;
    if (ruleFileInfo) {
        for (const AnnotationImpl& annotation : ruleFileInfo->annotations) {
            if (annotation.name != L"_$IMPORTS")
                continue;
            for (const AnnotationArgumentImpl& argument : annotation.arguments) {
                // A path counts only after a matching fullPrefix, so the order of the arguments
                // matters.
                if (argument.key == L"fullPrefix" && argument.stringValue == s) {
                    armed = true;
                } else if (armed && argument.key == L"path") {
                    path = &argument.stringValue;
                    break;
                }
            }
            if (path != nullptr)
                break;
        }
    }
    if (path == nullptr)
        throw util::RuntimeErrorST(std::string("SPU: internal error - import path not found!"));
    if (path->empty() || (*path)[0] != L'/')
        return emptyPrefix();
    // The project is the first path segment: "/proj/rules/a" gives "proj", while "/a" has no
    // second slash and gives the empty prefix.
    const std::size_t next = path->find(L'/', 1);
    if (next == std::wstring::npos)
        return emptyPrefix();
    return std::make_shared<const std::wstring>(path->substr(1, next - 1));
}
