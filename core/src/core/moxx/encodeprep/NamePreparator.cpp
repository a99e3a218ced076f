#include "moxx/NamePreparator.h"
#include "core/moxx/encodeprep/DefaultNamespaceInfo.h"

namespace moxx {

NamePreparator::NamespaceInfo::NamespaceInfo() = default;
NamePreparator::NamespaceInfo::~NamespaceInfo() = default;

NamePreparator::NamePreparator() = default;
NamePreparator::~NamePreparator() = default;

std::wstring NamePreparator::legalized(const std::wstring& name, Entity entity) {
    std::wstring copy(name);
    legalize(copy, entity);
    return copy;
}

std::wstring NamePreparator::uniquified(const std::wstring& name, Entity entity, const NamespaceInfoPtr& ns) {
    std::wstring copy(name);
    uniquify(copy, entity, ns);
    return copy;
}

void NamePreparator::legalizeAndUniquify(std::wstring& name, Entity entity, const NamespaceInfoPtr& ns) {
    legalize(name, entity);
    uniquify(name, entity, ns);
}

std::wstring NamePreparator::legalizedAndUniquified(const std::wstring& name, Entity entity,
                                                    const NamespaceInfoPtr& ns) {
    std::wstring copy(name);
    legalizeAndUniquify(copy, entity, ns);
    return copy;
}

} // namespace moxx

DefaultNamespaceInfo::DefaultNamespaceInfo() = default;
DefaultNamespaceInfo::~DefaultNamespaceInfo() = default;

void DefaultNamespaceInfo::clear() {
    names.clear();
}

std::int32_t DefaultNamespaceInfo::getInfo() const {
    return 0;
}

namespace {

// n in decimal digits, as std::to_wstring writes it, without the locale's converter, which
// std::to_wstring clones under a process-wide lock for every number.
std::wstring decimal(std::uint32_t n) {
    wchar_t digits[10];
    std::size_t count = 0;
    do {
        digits[sizeof(digits) / sizeof(digits[0]) - 1 - count++] = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
    } while (n != 0);
    return std::wstring(digits + sizeof(digits) / sizeof(digits[0]) - count, count);
}

} // namespace

std::wstring DefaultNamespaceInfo::makeUnique(const std::wstring& requested, const std::wstring& delimiter) {
    const std::wstring name = requested.empty() ? std::wstring(L"unnamed") : requested;
    auto it = names.find(name);
    if (it == names.end()) {
        names.emplace(name, 1u);
        return name;
    }
    // A number is never handed out twice for one base name, and the generated name is recorded
    // itself, so a later request for it gets a counter of its own.
    std::uint32_t n = it->second;
    std::wstring candidate = name + delimiter + decimal(n);
    while (names.find(candidate) != names.end())
        candidate = name + delimiter + decimal(++n);
    names[name] = n + 1;
    names.emplace(candidate, 1u);
    return candidate;
}
