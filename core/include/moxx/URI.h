#pragma once

#include "mox/API.h"

#include <memory>
#include <string>

namespace moxx {

class URI;
using URIPtr = std::shared_ptr<URI>;

// An immutable, parsed URI. The text is parsed once when the URI is created; a text that does
// not parse gives an invalid URI, never an exception. Getters return decoded values; the text
// itself stays percent-encoded ASCII. A composite URI ("lmp:file:/p/x.lmp!/bin/r.lbc") names an
// entry inside a container and carries the container's URI as its nested URI.
class MOX_CORE_API URI {
public:
    static const std::wstring SCHEME_FILE;
    static const std::wstring SCHEME_SAMBA;
    static const std::wstring SCHEME_UNC;
    static const std::wstring SCHEME_MEMORY;
    static const std::wstring SCHEME_LMP;
    static const std::wstring SCHEME_ZIP;
    static const std::wstring SCHEME_DATA;
    static const std::wstring SCHEME_BUILTIN;
    static const std::wstring QUERY_TEXTURE_WIDTH;
    static const std::wstring QUERY_TEXTURE_HEIGHT;
    static const std::wstring QUERY_TEXTURE_FORMAT;
    static const std::wstring QUERY_TEXTURE_NAME;
    static const std::wstring DELIM_SCHEME;
    static const std::wstring DELIM_QUERY;
    static const std::wstring DELIM_QUERY_ITEM;
    static const std::wstring DELIM_FRAGMENT;
    static const std::wstring DELIM_FRAGMENT_ITEM;
    static const std::wstring DELIM_ENTRY;

    // The process-wide empty, invalid URI: the same object on every call.
    static std::shared_ptr<URI> create();
    // A new URI parsed from the text; throws only when memory runs out.
    static std::shared_ptr<URI> create(const std::wstring& text);

    virtual bool isValid() const = 0;
    // Scheme exactly "file", no valid nested URI, no query and no fragment.
    virtual bool isLocalFile() const = 0;
    // A nested URI is present and valid.
    virtual bool isComposite() const = 0;
    // The nested URI of a composite text (also when it is invalid); null otherwise.
    virtual std::shared_ptr<URI> getNestedURI() const = 0;
    virtual const std::wstring& getWideString() const = 0;
    virtual std::string getUTF8String() const = 0;
    // For "unc" URIs the Windows share path (\\host\path); otherwise the text.
    virtual std::wstring getLocationString() const = 0;
    virtual const std::wstring& getScheme() const = 0;
    virtual const std::wstring& getHost() const = 0;
    // The decoded path; a "/" in front of a drive letter is dropped.
    virtual std::wstring getPath() const = 0;
    // The file name of the path without its extension.
    virtual std::wstring getBaseName() const = 0;
    // From the last "." of the file name on, the dot included.
    virtual const std::wstring& getExtension() const = 0;
    virtual bool hasQuery() const = 0;
    // The value of the first "key=value" item of the decoded query; empty when there is none.
    virtual std::wstring getQueryValue(const std::wstring& key) const = 0;
    virtual const std::wstring& getQuery() const = 0;
    virtual bool hasFragment() const = 0;
    virtual std::wstring getFragmentValue(const std::wstring& key) const = 0;
    virtual const std::wstring& getFragment() const = 0;

    virtual ~URI() = default;

protected:
    URI() = default;
    URI(const URI&) = default;
    URI& operator=(const URI&) = default;
};

} // namespace moxx
