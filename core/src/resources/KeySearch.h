#pragma once

#include "resources/InternedString.h"

#include <set>
#include <string>
#include <vector>

namespace resources {

class ResolveMapImpl;

// Case-insensitive key order: code units compared after lowering each with the character-type
// facet of the global locale at the time of the comparison; a prefix sorts first.
struct CaseInsensitiveKeyLess {
    bool operator()(const InternedString& a, const InternedString& b) const;
};

// Keys of one search; keys that are equal under the order count as one (the first one stays).
using SearchHits = std::set<InternedString, CaseInsensitiveKeyLess>;

// The steps of a key search. A query is a list of terms separated by white space; each term is a
// wildcard pattern ("*", "?") or, after "$", a regular expression, optionally preceded by a
// selector ("Path=", "Name=", "Ext=", "Project="); quotes keep white space inside a term.
class KeySearch {
public:
    struct Term {
        std::wstring selector;
        std::wstring token;
    };

    static std::vector<Term> tokenize(const std::wstring& query);
    // Backslash escapes: \0 \b \f \n \r \t, \u and up to four code units read as hexadecimal,
    // any other escaped code unit stands for itself, a backslash at the end is code unit 0.
    static std::wstring unescapeSearchText(const std::wstring& token);
    // The regular expression that one term stands for. The project is matched literally.
    static std::wstring buildSearchPattern(const std::wstring& project, const std::wstring& selector,
                                           const std::wstring& token);
    // Adds a hit unless an absolute key already stands for it; an absolute key replaces a relative
    // key that it ends with.
    static void addSearchHit(SearchHits& hits, const InternedString& key);
    // Every key of the map and its chain (downstream keys first) that matches all terms.
    static void collectMatchingKeys(const ResolveMapImpl& map, const std::wstring& project, const std::wstring& query,
                                    SearchHits& hits);
    // Relative hits replaced by their absolute twins (the other key of the same URI string).
    static SearchHits replaceRelativeKeys(const ResolveMapImpl& map, const SearchHits& hits);
};

} // namespace resources
