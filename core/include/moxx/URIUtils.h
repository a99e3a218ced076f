#pragma once

#include "mox/API.h"
#include "moxx/URI.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// Making URIs of the system's own schemes and changed copies of a URI. Functions that change a
// URI return a new one, or the source itself when nothing changes. Failures are thrown as
// std::invalid_argument.
namespace moxx::URIUtils {

// "file:" and the path (already percent-encoded, "/" separators); a "/" goes in front of a drive
// letter ("C:/a" -> "file:/C:/a"), and a "!" left in the path is encoded ("%21"), so the file is
// never read as a composite. A relative path gives an invalid URI.
MOX_CORE_API URIPtr createFileURI(const std::wstring& path);
// "builtin:" and the name.
MOX_CORE_API URIPtr createBuiltinURI(const std::wstring& name);
// "memory://<address>/<size><extension>", address and size in lower-case hexadecimal. The bytes
// are not owned: they must stay valid and unchanged while the URI or a stream on it is in use.
MOX_CORE_API URIPtr createMemoryURI(const std::uint8_t* data, std::uint64_t size, const std::wstring& extension);
// The address and size of a memory URI. Throws std::invalid_argument for anything else, and
// std::out_of_range for an address or size beyond 64 bits.
MOX_CORE_API void parseMemoryURI(const URIPtr& uri, const std::uint8_t** data, std::uint64_t* size);
// "data:<mediaType>;base64,<Base64 text>", or "data:<mediaType>," and the bytes unchanged (which
// then must be URI-safe text).
MOX_CORE_API URIPtr createDataURI(const std::string& mediaType, bool base64, const void* data, std::size_t size);
// scheme ":" nested text "!" path ["?" query] ["#" fragment]; path, query and fragment must
// already be percent-encoded.
MOX_CORE_API URIPtr createCompositeURI(const URIPtr& nested, const std::wstring& scheme, const std::wstring& path,
                                       const std::wstring& query, const std::wstring& fragment);

MOX_CORE_API URIPtr replaceFilename(const URIPtr& source, const std::wstring& filename);
MOX_CORE_API URIPtr replaceExtension(const URIPtr& source, const std::wstring& extension);

// Appends "key=value" items (percent-encoded, in key order, joined by "&") to the query.
MOX_CORE_API URIPtr addQuery(const URIPtr& source, const std::wstring& key, const std::wstring& value);
MOX_CORE_API URIPtr addQuery(const URIPtr& source, const std::map<std::wstring, std::wstring>& items);
MOX_CORE_API URIPtr addQuery(const URIPtr& source, const std::wstring& query);
MOX_CORE_API URIPtr removeQuery(const URIPtr& source);
MOX_CORE_API URIPtr addFragment(const URIPtr& source, const std::wstring& key, const std::wstring& value);
MOX_CORE_API URIPtr addFragment(const URIPtr& source, const std::map<std::wstring, std::wstring>& items);
MOX_CORE_API URIPtr addFragment(const URIPtr& source, const std::wstring& fragment);
MOX_CORE_API URIPtr removeFragment(const URIPtr& source);

// Percent-encodes every byte except the unreserved characters and the reserved characters
// ":/?#@$&'()*+,;=", with upper-case hexadecimal digits ("!", the composite delimiter, is
// encoded).
MOX_CORE_API std::string percentEncode(const std::string& utf8);
// The same on the UTF-8 form of the text (invalid units skipped); the result is ASCII.
MOX_CORE_API std::wstring percentEncode(const std::wstring& text);
// Each "%" and two hexadecimal digits become the byte they give; everything else ("+" and a "%"
// without two digits after it included) is copied.
MOX_CORE_API std::string percentDecode(const std::string& text);

// 0, 1, 2, ... counted process-wide.
MOX_CORE_API std::uint64_t getUniqueId();

} // namespace moxx::URIUtils
