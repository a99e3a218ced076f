/*
 * Makes names unique within a namespace by one of two schemes. A namespace whose getInfo returns
 * KIND goes to makeColladaName with its own table; others, null included, keep the base class's
 * scheme. The table carries the names handed out, so results depend on the order of calls until
 * clear empties it.
 */
#include "collada/encoder/ColladaNamePreparator.h"

ColladaNamePreparator::NamespaceInfo::~NamespaceInfo() = default;

void ColladaNamePreparator::NamespaceInfo::clear() {
    names.clear();
}

std::int32_t ColladaNamePreparator::NamespaceInfo::getInfo() const {
    return KIND;
}

ColladaNamePreparator::ColladaNamePreparator() : moxx::DefaultNamePreparator(L"_", L"_") {}

ColladaNamePreparator::~ColladaNamePreparator() = default;

void ColladaNamePreparator::uniquify(std::wstring& name, Entity entity, const NamespaceInfoPtr& ns) {
    if (ns && ns->getInfo() == NamespaceInfo::KIND) {
        name = makeColladaName(static_cast<NamespaceInfo&>(*ns).names, name);
        return;
    }
    moxx::DefaultNamePreparator::uniquify(name, entity, ns);
}

namespace {

bool isAsciiAlphanumeric(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

} // namespace

std::wstring makeColladaName(std::unordered_map<std::wstring, std::uint32_t>& table, const std::wstring& name) {
    std::wstring base = name;
    for (wchar_t& c : base)
        if (!isAsciiAlphanumeric(c))
            c = L'_';
    if (base.empty()) {
        base = L"unnamed";
    } else {
        std::size_t end = base.size();
        while (end > 0 && isDigit(base[end - 1]))
            --end;
        if (end > 0)
            base.resize(end);
    }
    const auto found = table.find(base);
    if (found == table.end()) {
        table.emplace(base, 1u);
        return base;
    }
    // With "Wall" taken, "Wall7" is cut to "Wall" and becomes "Wall1", and the next one "Wall2".
    std::uint32_t counter = found->second;
    std::wstring candidate = base + std::to_wstring(counter);
    while (table.count(candidate) != 0)
        candidate = base + std::to_wstring(++counter);
    table[base] = counter + 1;
    // The numbered name is entered too, since an all-digit name keeps its digits: "1" twice gives
    // "1" and "11", so a later "11" must become "111".
    table.emplace(candidate, 1u);
    return candidate;
}
