#include "resources/URIParseResult.h"

#include "util/common/StaticInitGuard.h"

#include <uriparser/Uri.h>

#include <atomic>
#include <cstdint>

namespace resources {

namespace {

// Offsets of a range the parser reports. Empty ranges may point at the parser's own static
// empty text, so only a non-empty range inside the text is taken.
URIParseResult::Range toRange(const UriTextRangeA& r, const char* begin, const char* end) {
    if (r.first == nullptr || r.afterLast == nullptr || r.first >= r.afterLast || r.first < begin || r.afterLast > end)
        return {};
    return {static_cast<std::size_t>(r.first - begin), static_cast<std::size_t>(r.afterLast - r.first)};
}

// Frees the parser's structure on every path.
class ParsedURI {
public:
    ParsedURI(const char* begin, const char* end) {
        const char* errorPos = nullptr;
        ok = uriParseSingleUriExA(&uri, begin, end, &errorPos) == URI_SUCCESS;
    }
    ~ParsedURI() {
        if (ok)
            uriFreeUriMembersA(&uri);
    }
    ParsedURI(const ParsedURI&) = delete;
    ParsedURI& operator=(const ParsedURI&) = delete;

    UriUriA uri{};
    bool ok = false;
};

} // namespace

std::shared_ptr<const URIParseResult> URIParseResult::parse(std::string text) {
    auto result = std::make_shared<URIParseResult>();
    result->text = std::move(text);
    const std::string& t = result->text;
    const char* begin = t.data();
    const char* end = begin + t.size();

    ParsedURI parsed(begin, end);
    // The grammar also admits relative references; a URI here always has a scheme.
    if (!parsed.ok || parsed.uri.scheme.first == nullptr)
        return result;
    const UriUriA& u = parsed.uri;

    result->schemeRange = toRange(u.scheme, begin, end);
    if (result->schemeRange.len == 0)
        return result;
    result->userInfoRange = toRange(u.userInfo, begin, end);
    result->hostRange = toRange(u.hostText, begin, end);
    // The parser's host text of an IP literal leaves out the brackets; the raw host keeps them,
    // so that a URI rebuilt from the raw parts is the same URI.
    const bool ipLiteral = u.hostData.ip6 != nullptr || u.hostData.ipFuture.first != nullptr;
    if (ipLiteral && result->hostRange.len != 0 && result->hostRange.pos > 0) {
        result->hostRange.pos -= 1;
        result->hostRange.len += 2;
    }
    result->portRange = toRange(u.portText, begin, end);
    result->queryRange = toRange(u.query, begin, end);
    result->fragmentRange = toRange(u.fragment, begin, end);

    // The parser hands the path out as segments; the raw path is the text after "scheme:" (and
    // after the authority, which cannot hold "/", "?" or "#") up to the first "?" or "#".
    std::size_t pathStart = result->schemeRange.pos + result->schemeRange.len + 1;
    if (t.compare(pathStart, 2, "//") == 0) {
        const std::size_t authorityEnd = t.find_first_of("/?#", pathStart + 2);
        pathStart = authorityEnd == std::string::npos ? t.size() : authorityEnd;
    }
    std::size_t pathEnd = t.find_first_of("?#", pathStart);
    if (pathEnd == std::string::npos)
        pathEnd = t.size();
    result->pathRange = {pathStart, pathEnd - pathStart};

    result->valid = true;
    return result;
}

const std::shared_ptr<const URIParseResult>& URIParseResult::empty() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    // Never destroyed: URIs held by other process-wide objects may outlive every static here.
    // So it needs no owner, and its copies count nothing: every URI starts as a copy, and a
    // shared count would be written by all threads that make URIs.
    static const auto* emptyResult =
        new std::shared_ptr<const URIParseResult>(std::shared_ptr<const URIParseResult>(), new URIParseResult());
    return *emptyResult;
}

} // namespace resources
