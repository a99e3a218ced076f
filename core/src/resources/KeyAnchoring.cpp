#include "moxx/ResolveMap.h"

#include "moxx/StatusException.h"
#include "util/common/StaticInitGuard.h"

#include <boost/regex.hpp>

#include <atomic>
#include <cstdint>

namespace moxx {

namespace {

void convertSeparators(std::wstring& key) {
    for (wchar_t& c : key)
        if (c == L'\\')
            c = L'/';
}

// Each "/./" collapses to "/" (first occurrence first, until none is left), then one leading
// "./" goes.
void collapseDotSegments(std::wstring& key) {
    for (std::size_t pos; (pos = key.find(L"/./")) != std::wstring::npos;)
        key.replace(pos, 3, L"/");
    if (key.compare(0, 2, L"./") == 0)
        key.erase(0, 2);
}

const boost::wregex& parentSegmentPattern() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    // A segment followed by "/../"; a ".." segment counts as a segment too.
    static const boost::wregex pattern(L"[^/]+/\\.\\./");
    return pattern;
}

// Removes "segment/../" pairs, left to right without overlap, pass after pass. A pass that
// removes nothing ends it: a ".." above the first segment (/../a.png) or after an empty segment
// (a//../b) has no partner and stays.
void collapseDotDotSegments(std::wstring& key) {
    const boost::wregex& pattern = parentSegmentPattern();
    while (key.find(L"/../") != std::wstring::npos) {
        std::wstring next = boost::regex_replace(key, pattern, L"", boost::regex_constants::format_literal);
        if (next.size() == key.size())
            break;
        key.swap(next);
    }
}

void rejectParentPrefix(const std::wstring& key) {
    if (key.compare(0, 2, L"..") == 0)
        throw StatusException(mox::STATUS_ILLEGAL_VALUE);
}

} // namespace

std::shared_ptr<URI> ResolveMap::resolveKeyWithURIFallback(const ResolveMap* map, const std::wstring& key) {
    if (map != nullptr) {
        if (std::shared_ptr<URI> uri = map->resolveKey(key))
            return uri;
    }
    return URI::create(key);
}

std::wstring ResolveMap::replaceLastKeySegment(const std::wstring& key, const std::wstring& segment) {
    const std::size_t slash = key.rfind(L'/');
    if (slash == std::wstring::npos)
        return segment;
    return key.substr(0, slash + 1) + segment;
}

std::wstring ResolveMap::anchorRelativeKey(const std::wstring& baseKey, const std::wstring& relativeKey) {
    std::wstring base = baseKey;
    std::wstring relative = relativeKey;
    convertSeparators(base);
    convertSeparators(relative);
    // A reference is always taken relative to the folder of the asset that makes it.
    if (!relative.empty() && relative.front() == L'/')
        relative.erase(0, 1);
    std::wstring key = replaceLastKeySegment(base, relative);
    collapseDotSegments(key);
    collapseDotDotSegments(key);
    return key;
}

std::wstring ResolveMap::anchorEmbeddedKey(const std::wstring& containerKey, const std::wstring& embeddedKey) {
    rejectParentPrefix(embeddedKey);
    std::wstring embedded = embeddedKey;
    convertSeparators(embedded);
    collapseDotSegments(embedded);
    rejectParentPrefix(embedded);
    collapseDotDotSegments(embedded);
    rejectParentPrefix(embedded);

    std::wstring container = containerKey;
    convertSeparators(container);
    collapseDotSegments(container);
    collapseDotDotSegments(container);

    std::wstring key = container;
    if (!container.empty() && container.back() != L'/')
        key += L'/';
    if (!embedded.empty() && embedded.front() == L'/')
        key.append(embedded, 1, std::wstring::npos);
    else
        key += embedded;
    return key;
}

} // namespace moxx
