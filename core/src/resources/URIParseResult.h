#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace resources {

// The outcome of parsing one URI text by the RFC 3986 grammar: the text as parsed, the raw
// (still percent-encoded) ranges of its parts as offsets into it, and whether it is a valid URI
// with a scheme. The parser's own structures are not kept.
class URIParseResult {
public:
    struct Range {
        std::size_t pos = 0;
        std::size_t len = 0;
    };

    // Parses the text. A relative reference (no scheme) is invalid; so is anything the grammar
    // refuses. The raw path runs from after "scheme:" (and after the authority when "//" follows)
    // to the first "?" or "#". The raw host of an IP literal keeps its brackets.
    static std::shared_ptr<const URIParseResult> parse(std::string text);

    // The one empty, invalid result shared by every URI refused before parsing.
    static const std::shared_ptr<const URIParseResult>& empty();

    bool isValid() const { return valid; }
    const std::string& getText() const { return text; }

    std::string_view scheme() const { return raw(schemeRange); }
    std::string_view userInfo() const { return raw(userInfoRange); }
    std::string_view host() const { return raw(hostRange); }
    std::string_view port() const { return raw(portRange); }
    std::string_view path() const { return raw(pathRange); }
    std::string_view query() const { return raw(queryRange); }
    std::string_view fragment() const { return raw(fragmentRange); }

    URIParseResult() = default;

private:
    std::string_view raw(Range r) const { return std::string_view(text).substr(r.pos, r.len); }

    std::string text;
    Range schemeRange, userInfoRange, hostRange, portRange, pathRange, queryRange, fragmentRange;
    bool valid = false;
};

} // namespace resources
