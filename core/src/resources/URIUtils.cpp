#include "moxx/URIUtils.h"

#include "resources/PathRules.h"
#include "resources/URIImpl.h"
#include "resources/UniqueId.h"
#include "util/Base64.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <stdexcept>

namespace moxx::URIUtils {

namespace {

using resources::URIImpl;
using resources::URIParseResult;

const char* const SOURCE_INVALID = "Source URI is invalid.";
const char* const SOURCE_INVALID_NO_STOP = "Source URI is invalid";

// The source as this library's implementation; a URI of another implementation is parsed again
// from its text.
const URIImpl& implementationOf(const URIPtr& source, std::shared_ptr<const URIImpl>& holder) {
    if (const auto* impl = dynamic_cast<const URIImpl*>(source.get()))
        return *impl;
    holder = std::make_shared<URIImpl>(source->getWideString());
    return *holder;
}

void requireValid(const URIPtr& source, const char* message) {
    if (!source || !source->isValid())
        throw std::invalid_argument(message);
}

std::wstring lowerHex(std::uint64_t value) {
    static const wchar_t digits[] = L"0123456789abcdef";
    wchar_t buffer[16];
    int n = 0;
    do {
        buffer[n++] = digits[value & 15u];
        value >>= 4;
    } while (value != 0);
    std::wstring out;
    while (n > 0)
        out += buffer[--n];
    return out;
}

bool isHexDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

// The value of a hexadecimal text; more than 64 bits is out of range.
std::uint64_t parseHex64(const std::wstring& text) {
    std::uint64_t value = 0;
    for (wchar_t c : text) {
        const unsigned digit = c <= L'9'   ? unsigned(c - L'0')
                               : c <= L'F' ? unsigned(c - L'A' + 10)
                                           : unsigned(c - L'a' + 10);
        if (value > (UINT64_MAX >> 4))
            throw std::out_of_range("stoull argument out of range");
        value = (value << 4) | digit;
    }
    return value;
}

// The parts of the source's outer text, some replaced, parsed again. A composite source keeps its
// nested URI. New values are raw (percent-encoded) UTF-8.
struct Replacement {
    bool replace = false;
    std::string value;
};

URIPtr rebuildURI(const URIPtr& source, const Replacement& newPath, const Replacement& newQuery,
                  const Replacement& newFragment) {
    std::shared_ptr<const URIImpl> holder;
    const URIImpl& impl = implementationOf(source, holder);
    const URIParseResult& raw = impl.getParseResult();

    std::string text(raw.scheme());
    text += ':';
    if (!raw.host().empty())
        text += "//";
    if (!raw.userInfo().empty()) {
        text += raw.userInfo();
        text += '@';
    }
    text += raw.host();
    if (!raw.port().empty()) {
        text += ':';
        text += raw.port();
    }
    text += newPath.replace ? std::string_view(newPath.value) : raw.path();
    const std::string_view query = newQuery.replace ? std::string_view(newQuery.value) : raw.query();
    if (!query.empty()) {
        text += '?';
        text += query;
    }
    const std::string_view fragment = newFragment.replace ? std::string_view(newFragment.value) : raw.fragment();
    if (!fragment.empty()) {
        text += '#';
        text += fragment;
    }

    if (impl.isComposite()) {
        // The composite parses its own joined text. Its path keeps one leading "/": after the "!",
        // "//" would start an authority, which the parse drops with what follows up to the next "/".
        std::string_view path = newPath.replace ? std::string_view(newPath.value) : raw.path();
        const std::size_t slashes = std::min(path.find_first_not_of('/'), path.size());
        if (slashes > 1)
            path.remove_prefix(slashes - 1);
        auto wide = [](std::string_view s) { return util::StringUtils::fromUTF8(s); };
        return createCompositeURI(impl.getNestedURI(), wide(raw.scheme()), wide(path), wide(query), wide(fragment));
    }
    // Normalised as a parse normalises, so the result is the URI its own text parses to.
    resources::normaliseText(text);
    return std::make_shared<URIImpl>(URIParseResult::parse(std::move(text)));
}

// Turns the changed local path into the raw path of a URI: "/" separators, a "/" before a drive
// letter, percent-encoded; "?" and "#" of a file name would start a query or fragment. Only a
// letter makes a drive: a "/" before "/:" would turn the path into an authority.
std::string encodePath(std::string path) {
    if (path.size() > 1 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        path.insert(path.begin(), '/');
    std::string out;
    for (char c : percentEncode(path)) {
        if (c == '?')
            out += "%3F";
        else if (c == '#')
            out += "%23";
        else
            out += c;
    }
    return out;
}

std::string withForwardSlashes(const std::wstring& path) {
    std::wstring p = path;
    for (wchar_t& c : p)
        if (c == L'\\')
            c = L'/';
    return util::StringUtils::toUTF8(p);
}

// Percent-encoding of an item text. "#" is a reserved character that percentEncode keeps; inside
// a query it would start the fragment and inside a fragment make the URI invalid, so items carry
// it encoded. So does the "." of a "/./", which parsing the URI's text would collapse.
std::wstring encodeItemText(const std::wstring& text) {
    const std::wstring encoded = percentEncode(text);
    std::wstring out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const wchar_t c = encoded[i];
        if (c == L'#')
            out += L"%23";
        else if (c == L'.' && i > 0 && encoded[i - 1] == L'/' && i + 1 < encoded.size() && encoded[i + 1] == L'/')
            out += L"%2E";
        else
            out += c;
    }
    return out;
}

enum class ItemPart { Query, Fragment };

URIPtr addItems(const URIPtr& source, ItemPart part, const std::wstring& itemsText) {
    std::shared_ptr<const URIImpl> holder;
    const URIImpl& impl = implementationOf(source, holder);
    // The current items as written: decoding them first would turn an escaped "&" or space
    // into one that breaks the item or the URI.
    const std::string_view current =
        part == ItemPart::Query ? impl.getParseResult().query() : impl.getParseResult().fragment();
    std::wstring text = util::StringUtils::fromUTF8(current);
    if (!text.empty())
        text += part == ItemPart::Query ? URI::DELIM_QUERY_ITEM : URI::DELIM_FRAGMENT_ITEM;
    text += itemsText;
    const Replacement replaced{true, util::StringUtils::toUTF8(text)};
    return part == ItemPart::Query ? rebuildURI(source, {}, replaced, {}) : rebuildURI(source, {}, {}, replaced);
}

std::wstring joinItems(const std::map<std::wstring, std::wstring>& items, const std::wstring& delimiter) {
    std::wstring out;
    for (const auto& [key, value] : items) {
        if (!out.empty())
            out += delimiter;
        out += encodeItemText(key);
        out += L'=';
        out += encodeItemText(value);
    }
    return out;
}

// The source with a changed local path. Normalised before a composite's leading "/" are counted:
// a "/./" that the parse removes would leave "//" after the "!".
URIPtr withLocalPath(const URIPtr& source, const std::wstring& localPath) {
    std::string path = withForwardSlashes(localPath);
    if (!path.empty())
        resources::normaliseText(path);
    return rebuildURI(source, {true, encodePath(std::move(path))}, {}, {});
}

} // namespace

URIPtr createFileURI(const std::wstring& path) {
    std::wstring text = L"file:";
    if (path.size() > 1 && path[1] == L':' && path[0] != L'/')
        text += L'/';
    for (wchar_t c : path) {
        if (c == L'!')
            text += L"%21";
        else
            text += c;
    }
    return URI::create(text);
}

URIPtr createBuiltinURI(const std::wstring& name) {
    return URI::create(L"builtin:" + name);
}

URIPtr createMemoryURI(const std::uint8_t* data, std::uint64_t size, const std::wstring& extension) {
    std::wstring text = L"memory://";
    text += lowerHex(reinterpret_cast<std::uintptr_t>(data));
    text += L'/';
    text += lowerHex(size);
    text += extension;
    return URI::create(text);
}

void parseMemoryURI(const URIPtr& uri, const std::uint8_t** data, std::uint64_t* size) {
    if (!uri || !uri->isValid() || uri->isComposite() || uri->getScheme() != URI::SCHEME_MEMORY)
        throw std::invalid_argument("cannot parse memory URI");
    const std::wstring& address = uri->getHost();
    if (address.empty())
        throw std::invalid_argument("memory URI: address must not be empty");
    for (wchar_t c : address)
        if (!isHexDigit(c))
            throw std::invalid_argument("memory URI: address must not contain non-hex characters");
    *data = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(parseHex64(address)));

    const std::wstring sizeText = uri->getBaseName();
    if (sizeText.empty())
        throw std::invalid_argument("memory URI: memory block size must not be empty");
    for (wchar_t c : sizeText)
        if (!isHexDigit(c))
            throw std::invalid_argument("memory URI: memory block size must not contain non-hex characters");
    *size = parseHex64(sizeText);
}

URIPtr createDataURI(const std::string& mediaType, bool base64, const void* data, std::size_t size) {
    std::string text = "data:" + mediaType;
    if (base64) {
        text += ";base64,";
        text += util::base64Encode(data, size);
    } else {
        text += ',';
        if (size != 0)
            text.append(static_cast<const char*>(data), size);
    }
    return std::make_shared<URIImpl>(URIImpl::FromUTF8{}, text);
}

URIPtr createCompositeURI(const URIPtr& nested, const std::wstring& scheme, const std::wstring& path,
                          const std::wstring& query, const std::wstring& fragment) {
    if (scheme.empty())
        throw std::invalid_argument("Outer URI schema must not be empty.");
    if (scheme.back() == L':')
        throw std::invalid_argument("Outer URI schema must not include colon delimiter.");
    if (path.empty())
        throw std::invalid_argument("Outer URI path must not be empty.");
    if (path.front() != L'/')
        throw std::invalid_argument("Outer URI path must be absolute, i.e. start with a forward slash.");
    if (!nested || !nested->isValid())
        throw std::invalid_argument("Cannot create composite URI from invalid nested URI.");
    return std::make_shared<URIImpl>(*nested, scheme, path, query, fragment);
}

URIPtr replaceFilename(const URIPtr& source, const std::wstring& filename) {
    requireValid(source, SOURCE_INVALID);
    return withLocalPath(source, resources::PathRules::replaceFilename(source->getPath(), filename));
}

URIPtr replaceExtension(const URIPtr& source, const std::wstring& extension) {
    requireValid(source, SOURCE_INVALID);
    return withLocalPath(source, resources::PathRules::replaceExtension(source->getPath(), extension));
}

URIPtr addQuery(const URIPtr& source, const std::wstring& key, const std::wstring& value) {
    return addQuery(source, std::map<std::wstring, std::wstring>{{key, value}});
}

URIPtr addQuery(const URIPtr& source, const std::map<std::wstring, std::wstring>& items) {
    requireValid(source, SOURCE_INVALID);
    return addItems(source, ItemPart::Query, joinItems(items, URI::DELIM_QUERY_ITEM));
}

URIPtr addQuery(const URIPtr& source, const std::wstring& query) {
    requireValid(source, SOURCE_INVALID);
    return addItems(source, ItemPart::Query, encodeItemText(query));
}

URIPtr removeQuery(const URIPtr& source) {
    requireValid(source, SOURCE_INVALID_NO_STOP);
    if (source->getQuery().empty())
        return source;
    return rebuildURI(source, {}, {true, std::string()}, {});
}

URIPtr addFragment(const URIPtr& source, const std::wstring& key, const std::wstring& value) {
    return addFragment(source, std::map<std::wstring, std::wstring>{{key, value}});
}

URIPtr addFragment(const URIPtr& source, const std::map<std::wstring, std::wstring>& items) {
    requireValid(source, SOURCE_INVALID);
    return addItems(source, ItemPart::Fragment, joinItems(items, URI::DELIM_FRAGMENT_ITEM));
}

URIPtr addFragment(const URIPtr& source, const std::wstring& fragment) {
    requireValid(source, SOURCE_INVALID);
    return addItems(source, ItemPart::Fragment, encodeItemText(fragment));
}

URIPtr removeFragment(const URIPtr& source) {
    requireValid(source, SOURCE_INVALID_NO_STOP);
    if (!source->hasFragment())
        return source;
    return rebuildURI(source, {}, {}, {true, std::string()});
}

std::uint64_t getUniqueId() {
    return resources::uniqueIdCounter().fetch_add(1, std::memory_order_relaxed);
}

} // namespace moxx::URIUtils

namespace resources {

std::atomic<std::uint64_t>& uniqueIdCounter() {
    static std::atomic<std::uint64_t> counter{0};
    return counter;
}

} // namespace resources
