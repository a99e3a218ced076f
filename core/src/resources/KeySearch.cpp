#include "resources/KeySearch.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "resources/ResolveMapImpl.h"
#include "util/ExceptionTranslator.h"

#include <boost/regex.hpp>

#include <cwchar>
#include <locale>

namespace resources {

namespace {

bool isAbsolute(const std::wstring& key) {
    return !key.empty() && key.front() == L'/';
}

bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::wstring::npos; pos = hit + from.size()) {
        out.append(text, pos, hit - pos);
        out += to;
    }
    out.append(text, pos, std::wstring::npos);
    text.swap(out);
}

// The text with every regular-expression metacharacter escaped, so that it matches itself.
std::wstring escapeRegex(const std::wstring& text) {
    static const std::wstring meta = L".[]{}()\\*+?^$|";
    std::wstring out;
    out.reserve(text.size() * 2);
    for (wchar_t c : text) {
        if (meta.find(c) != std::wstring::npos)
            out += L'\\';
        out += c;
    }
    return out;
}

// Up to four code units read as a hexadecimal number, as strtol with base 16 reads them.
wchar_t readHexUnit(const std::wstring& digits) {
    const long value = std::wcstol(digits.c_str(), nullptr, 16);
    // Four hexadecimal digits give one 16-bit code unit; a negative value wraps within it.
    return static_cast<wchar_t>(static_cast<std::uint16_t>(value));
}

} // namespace

bool CaseInsensitiveKeyLess::operator()(const InternedString& a, const InternedString& b) const {
    // The global locale as it is now: a host that changes it changes the order of later searches.
    const std::locale locale;
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(locale);
    const std::wstring& x = a.get();
    const std::wstring& y = b.get();
    const std::size_t n = x.size() < y.size() ? x.size() : y.size();
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t cx = ctype.tolower(x[i]);
        const wchar_t cy = ctype.tolower(y[i]);
        if (cx != cy)
            return cx < cy;
    }
    return x.size() < y.size();
}

std::vector<KeySearch::Term> KeySearch::tokenize(const std::wstring& query) {
    std::vector<Term> terms;
    std::wstring token;
    std::wstring selector;
    bool inDouble = false;
    bool inSingle = false;
    auto hand = [&] {
        terms.push_back({selector, token});
        token.clear();
        selector.clear();
    };
    for (wchar_t c : query) {
        switch (c) {
        case L'\t':
        case L'\n':
        case L'\r':
        case L' ':
            if (inDouble || inSingle) {
                token += c;
            } else {
                if (!token.empty())
                    hand();
                token.clear();
                selector.clear();
            }
            break;
        case L'"':
            if (inDouble) {
                hand(); // also an empty token
                inDouble = false;
            } else {
                inDouble = true;
            }
            break;
        case L'\'':
            if (inSingle) {
                hand();
                inSingle = false;
            } else {
                inSingle = true;
            }
            break;
        case L'=':
            selector = token;
            token.clear();
            break;
        default: token += c;
        }
    }
    if (!token.empty())
        hand();
    return terms;
}

std::wstring KeySearch::unescapeSearchText(const std::wstring& token) {
    if (token.find(L'\\') == std::wstring::npos)
        return token;
    std::wstring out;
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        const wchar_t c = token[i];
        if (c != L'\\') {
            out += c;
            continue;
        }
        if (i + 1 == token.size()) {
            out += wchar_t(0);
            break;
        }
        const wchar_t e = token[++i];
        switch (e) {
        case L'0': out += wchar_t(0); break;
        case L'b': out += wchar_t(8); break;
        case L'f': out += wchar_t(12); break;
        case L'n': out += wchar_t(10); break;
        case L'r': out += wchar_t(13); break;
        case L't': out += wchar_t(9); break;
        case L'u': {
            // At most four code units, and never beyond the token.
            const std::wstring digits = token.substr(i + 1, 4);
            out += readHexUnit(digits);
            i += digits.size();
            break;
        }
        default: out += e;
        }
    }
    return out;
}

std::wstring KeySearch::buildSearchPattern(const std::wstring& project, const std::wstring& selector,
                                           const std::wstring& rawToken) {
    const std::wstring token = unescapeSearchText(rawToken);
    std::wstring t;
    if (!token.empty() && token.front() == L'$') {
        t = token.substr(1);
    } else {
        t = token;
        replaceAll(t, L".", L"[.]");
        replaceAll(t, L"*", L".*");
        replaceAll(t, L"?", L".");
    }
    if (selector == L"Path")
        return t;
    if (selector == L"Name")
        return L".*/(" + t + L")|(" + t + L")";
    if (selector == L"Ext")
        return L".*[.]" + t;
    if (selector == L"Project")
        return L"/" + t + L"/.*";
    if (!project.empty()) {
        // The project is a name, not a pattern: "a.b" or "c++" must match only themselves.
        const std::wstring p = escapeRegex(project);
        return L"(/" + p + L"/assets/" + t + L")|(/" + p + L"/" + t + L")|(" + t + L")";
    }
    return L"(assets/" + t + L")|([^/]" + t + L")|(" + t + L")";
}

void KeySearch::addSearchHit(SearchHits& hits, const InternedString& key) {
    const std::wstring& k = key.get();
    if (isAbsolute(k)) {
        for (auto it = hits.begin(); it != hits.end(); ++it) {
            if (!isAbsolute(it->get()) && endsWith(k, it->get())) {
                hits.erase(it);
                break;
            }
        }
        hits.insert(key);
        return;
    }
    for (const InternedString& e : hits)
        if (isAbsolute(e.get()) && endsWith(e.get(), k))
            return;
    hits.insert(key);
}

void KeySearch::collectMatchingKeys(const ResolveMapImpl& map, const std::wstring& project, const std::wstring& query,
                                    SearchHits& hits) {
    // Errors from further down have been reported there.
    if (map.getDownstream() != nullptr)
        collectMatchingKeys(*map.getDownstream(), project, query, hits);
    try {
        std::vector<boost::wregex> expressions;
        for (const Term& term : tokenize(query))
            expressions.emplace_back(buildSearchPattern(project, term.selector, term.token), boost::regex::perl);
        for (const auto& entry : map.getEntries()) {
            const std::wstring& key = entry.first.get();
            bool matches = true;
            for (const boost::wregex& e : expressions) {
                // The whole key must match, not a part of it.
                if (!boost::regex_match(key.begin(), key.end(), e)) {
                    matches = false;
                    break;
                }
            }
            if (matches)
                addSearchHit(hits, entry.first);
        }
    } catch (const boost::regex_error&) {
        moxx::LogError("The regexp %ls is invalid!") % query;
        throw;
    }
}

SearchHits KeySearch::replaceRelativeKeys(const ResolveMapImpl& map, const SearchHits& hits) {
    SearchHits replaced;
    for (const InternedString& key : hits) {
        const std::wstring& k = key.get();
        if (k.empty() || isAbsolute(k)) {
            replaced.insert(key);
            continue;
        }
        const std::vector<std::wstring> twins = map.getKeysForURI(map.resolveKey(k));
        if (twins.size() == 2 && !twins[0].empty() && !twins[1].empty()) {
            if (isAbsolute(twins[0]) && !isAbsolute(twins[1]) && endsWith(twins[0], twins[1])) {
                replaced.insert(InternedString(twins[0]));
                continue;
            }
            if (isAbsolute(twins[1]) && !isAbsolute(twins[0]) && endsWith(twins[1], twins[0])) {
                replaced.insert(InternedString(twins[1]));
                continue;
            }
        }
        replaced.insert(key);
    }
    return replaced;
}

ResolveMapImpl::SearchResult ResolveMapImpl::searchKeyResult(const std::wstring& project,
                                                             const std::wstring& query) const {
    std::lock_guard<std::mutex> lock(searchLock);
    if (const SearchResult* cached = searchCache.find(project, query))
        return *cached;

    SearchHits hits;
    KeySearch::collectMatchingKeys(*this, project, query, hits);
    bool anyRelative = false;
    for (const InternedString& key : hits)
        anyRelative = anyRelative || (!key.get().empty() && key.get().front() != L'/');
    if (anyRelative)
        hits = KeySearch::replaceRelativeKeys(*this, hits);

    auto text = std::make_shared<std::wstring>();
    auto keys = std::make_shared<std::vector<std::shared_ptr<const std::wstring>>>();
    keys->reserve(hits.size());
    for (const InternedString& key : hits) {
        *text += key.get();
        *text += L';';
        keys->push_back(std::make_shared<const std::wstring>(key.get()));
    }
    SearchResult result{std::move(text), std::move(keys)};
    searchCache.insert(project, query, result);
    return result;
}

std::wstring ResolveMapImpl::searchKey(const std::wstring& project, const std::wstring& query) const {
    return *searchKeyResult(project, query).text;
}

wchar_t* ResolveMapImpl::searchKey(const wchar_t* project, const wchar_t* query, wchar_t* result,
                                   std::size_t* resultSize, mox::Status* status) const {
    try {
        if (project == nullptr || query == nullptr || result == nullptr || resultSize == nullptr)
            throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
        const std::wstring& text = *searchKeyResult(project, query).text;
        const std::size_t capacity = *resultSize;
        if (capacity != 0) {
            const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
            text.copy(result, n);
            result[n] = L'\0';
        }
        *resultSize = text.size() + 1;
        if (status != nullptr)
            *status = mox::STATUS_OK;
        return result;
    } catch (...) {
        util::translateException("ResolveMapImpl::searchKey", status);
        if (result != nullptr && resultSize != nullptr && *resultSize != 0)
            result[0] = L'\0';
        if (resultSize != nullptr)
            *resultSize = 1;
        return nullptr;
    }
}

} // namespace resources
