#include "resources/URIImpl.h"

#include "moxx/URIUtils.h"
#include "resources/PathRules.h"
#include "util/common/StringUtils.h"

#include <array>
#include <cstdint>

namespace resources {

namespace {

using CharacterTable = std::array<bool, 128>;

// The unreserved and reserved characters of RFC 3986 and "%".
constexpr CharacterTable buildCharacterTable() {
    CharacterTable table{};
    for (const char* p = "-._~abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:/?#[]@!$&'()*+,;=%"; *p;
         ++p)
        table[static_cast<unsigned char>(*p)] = true;
    return table;
}

// Built by the compiler: no first-use guard on every URI.
constexpr CharacterTable uriCharacterTable = buildCharacterTable();

bool hasOnlyURICharacters(const std::string& text) {
    const CharacterTable& table = uriCharacterTable;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 128 || !table[b])
            return false;
    }
    return true;
}

} // namespace

// One call reaches the fixed point: the "/" closing a "/./" is scanned again, so runs like
// "/././" collapse whole, and every leading "./" goes.
void normaliseText(std::string& text) {
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // Most texts hold nothing to remove: no copy for them.
    if (text.find("/./") == std::string::npos && text.compare(0, 2, "./") != 0)
        return;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, "/./") == 0)
            i += 2;
        else
            out += text[i++];
    }
    std::size_t lead = 0;
    while (out.compare(lead, 2, "./") == 0)
        lead += 2;
    out.erase(0, lead);
    text.swap(out);
}

namespace {

// Positions of the first ":" and the last "!" inside [begin, end) when the text splits there.
bool findCompositeSplit(std::string_view text, std::size_t& colon, std::size_t& bang) {
    colon = text.find(':');
    bang = text.rfind('!');
    // A last "!" before the first ":" does not split: the text is a plain URI.
    return colon != std::string_view::npos && bang != std::string_view::npos && bang > colon;
}

// Each byte of an ASCII text becomes its wide unit, as the UTF-8 decoding would make it.
std::wstring widenASCII(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

bool isASCIIWithoutEscapes(std::string_view raw) {
    for (char c : raw)
        if (c == '%' || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::wstring decodePart(std::string_view raw) {
    if (isASCIIWithoutEscapes(raw))
        return widenASCII(raw);
    return util::StringUtils::fromUTF8(moxx::URIUtils::percentDecode(std::string(raw)));
}

// The raw query and fragment with their delimiters; empty ones are left out.
void appendQueryAndFragment(std::string& text, const URIParseResult& p) {
    if (!p.query().empty()) {
        text += '?';
        text += p.query();
    }
    if (!p.fragment().empty()) {
        text += '#';
        text += p.fragment();
    }
}

// A composite's text leaves out the outer authority, so an entry path starting with "//" would
// be read as one when the text is parsed again and shrink on every parse: one "/" stays.
std::string withSingleLeadingSlash(const URIParseResult& p) {
    std::string text(p.scheme());
    text += ':';
    const std::string_view path = p.path();
    const std::size_t first = path.find_first_not_of('/');
    text.append(first == std::string_view::npos ? std::string_view("/") : path.substr(first - 1));
    appendQueryAndFragment(text, p);
    return text;
}

// A "/" before a drive letter goes: /C:/data/a.obj is the local path C:/data/a.obj.
std::wstring stripDriveSlash(const std::wstring& path) {
    if (path.size() >= 3 && path[2] == L':')
        return path.substr(1);
    return path;
}

} // namespace

int URIImpl::nestingDepth(std::string_view text) {
    int depth = 0;
    std::size_t colon = 0, bang = 0;
    // Each level's nested text lies strictly between its first ":" and last "!"; normalising a
    // nested text removes only "/" and ".", so the split points found here are those the
    // recursive parse finds. Counting stops one past the cap.
    while (depth <= MAX_NESTING_DEPTH && findCompositeSplit(text, colon, bang)) {
        ++depth;
        text = text.substr(colon + 1, bang - colon - 1);
    }
    return depth;
}

URIImpl::URIImpl() : parsed(URIParseResult::empty()) {}

URIImpl::URIImpl(const std::wstring& wide) : parsed(URIParseResult::empty()) {
    std::string narrow(wide.size(), '\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (static_cast<std::uint32_t>(wide[i]) > 0x7F)
            return;
        narrow[i] = static_cast<char>(wide[i]);
    }
    parse(std::move(narrow), false);
}

URIImpl::URIImpl(FromUTF8, std::string_view utf8, bool depthChecked) : parsed(URIParseResult::empty()) {
    parse(std::string(utf8), depthChecked);
}

URIImpl::URIImpl(const moxx::URI& nestedURI, const std::wstring& schemeText, const std::wstring& pathText,
                 const std::wstring& queryText, const std::wstring& fragmentText)
    : parsed(URIParseResult::empty()) {
    std::string joined = util::StringUtils::toUTF8(schemeText);
    joined += ':';
    joined += util::StringUtils::toUTF8(nestedURI.getWideString());
    joined += '!';
    joined += util::StringUtils::toUTF8(pathText);
    if (!queryText.empty()) {
        joined += '?';
        joined += util::StringUtils::toUTF8(queryText);
    }
    if (!fragmentText.empty()) {
        joined += '#';
        joined += util::StringUtils::toUTF8(fragmentText);
    }
    parse(std::move(joined), false);
}

URIImpl::URIImpl(std::shared_ptr<const URIParseResult> parseResult) : parsed(std::move(parseResult)) {
    extractParts();
}

// A text refused before parsing keeps the empty parts and text the fields start with.
void URIImpl::parse(std::string narrow, bool depthChecked) {
    if (!narrow.empty())
        normaliseText(narrow);
    if (narrow.empty() || !hasOnlyURICharacters(narrow))
        return;
    // Without a ":" there is neither scheme nor nesting: the URI is invalid with the text as it
    // stands, and the parser has nothing to find. Mesh names come this way, one URI each.
    if (narrow.find(':') == std::string::npos) {
        text = widenASCII(narrow);
        return;
    }
    if (!depthChecked && nestingDepth(narrow) > MAX_NESTING_DEPTH)
        return;

    std::size_t colon = 0, bang = 0;
    if (findCompositeSplit(narrow, colon, bang)) {
        nested =
            std::make_shared<URIImpl>(FromUTF8{}, std::string_view(narrow).substr(colon + 1, bang - colon - 1), true);
        std::string outer = narrow.substr(0, colon + 1);
        outer.append(narrow, bang + 1, std::string::npos);
        narrow.swap(outer);
    }
    parsed = URIParseResult::parse(std::move(narrow));
    if (nested && parsed->isValid() && parsed->path().compare(0, 2, "//") == 0)
        parsed = URIParseResult::parse(withSingleLeadingSlash(*parsed));
    extractParts();
}

void URIImpl::extractParts() {
    const URIParseResult& p = *parsed;
    valid = p.isValid();
    // A "file" URI names an absolute path.
    if (valid && p.scheme() == "file")
        valid = !p.path().empty() && p.path().front() == '/';

    // Everything is decoded before anything is interned: the pool mutex is never held while
    // text is worked on.
    if (valid) {
        const std::wstring decodedPath = decodePart(p.path());
        const std::wstring local = stripDriveSlash(decodedPath);
        const std::wstring ext = PathRules::extension(local);
        std::wstring decodedScheme = decodePart(p.scheme());
        std::wstring decodedHost = decodePart(p.host());
        std::wstring decodedQuery = decodePart(p.query());
        std::wstring decodedFragment = decodePart(p.fragment());
        scheme = decodedScheme;
        host = decodedHost;
        path = decodedPath;
        localPath = local;
        extension = ext;
        query = decodedQuery;
        fragment = decodedFragment;
    }
    text = util::StringUtils::fromUTF8(composeText());
}

std::string URIImpl::composeText() const {
    const URIParseResult& p = *parsed;
    if (valid && nested && nested->isValid()) {
        // Built from the raw parts, so the text stays encoded as written; an empty query or
        // fragment is left out, and so are user information, host and port of the outer text.
        std::string out(p.scheme());
        out += ':';
        out += nested->getUTF8String();
        out += '!';
        out += p.path();
        appendQueryAndFragment(out, p);
        return out;
    }
    return p.getText();
}

bool URIImpl::isLocalFile() const {
    return scheme.get() == moxx::URI::SCHEME_FILE && (!nested || !nested->isValid()) && query.get().empty() &&
           fragment.get().empty();
}

bool URIImpl::isComposite() const {
    return nested && nested->isValid();
}

std::string URIImpl::getUTF8String() const {
    return util::StringUtils::toUTF8(text.get());
}

std::wstring URIImpl::getLocationString() const {
    if (scheme.get() != moxx::URI::SCHEME_UNC)
        return text.get();
    std::wstring location = L"\\\\" + host.get() + localPath.get();
    for (wchar_t& c : location)
        if (c == L'/')
            c = L'\\';
    return location;
}

std::wstring URIImpl::getBaseName() const {
    return PathRules::stem(localPath.get());
}

std::wstring URIImpl::getQueryValue(const std::wstring& key) const {
    return lookupItem(query.get(), key);
}

std::wstring URIImpl::getFragmentValue(const std::wstring& key) const {
    return lookupItem(fragment.get(), key);
}

std::wstring lookupItem(const std::wstring& items, const std::wstring& key) {
    if (key.empty())
        return std::wstring();
    std::size_t begin = 0;
    while (begin <= items.size()) {
        std::size_t end = items.find(L'&', begin);
        if (end == std::wstring::npos)
            end = items.size();
        const std::wstring_view item = std::wstring_view(items).substr(begin, end - begin);
        const std::size_t eq = item.find(L'=');
        if (eq != std::wstring_view::npos && item.substr(0, eq) == key)
            return std::wstring(item.substr(eq + 1));
        begin = end + 1;
    }
    return std::wstring();
}

} // namespace resources
