#pragma once

#include "moxx/URI.h"
#include "resources/InternedString.h"
#include "resources/URIParseResult.h"

#include <memory>
#include <string>
#include <string_view>

namespace resources {

// The one implementation of moxx::URI. The text is normalised, checked against the URI
// characters, split into outer and nested text when composite, parsed, and its parts decoded and
// interned, all in the constructor; the object never changes afterwards.
class URIImpl final : public moxx::URI {
public:
    // Composite texts nest at most this deep; a deeper text is an invalid URI (the nesting is
    // built recursively, and input must not choose the stack depth).
    static constexpr int MAX_NESTING_DEPTH = 32;

    struct FromUTF8 {};

    // The empty, invalid URI.
    URIImpl();
    // From wide text: a code unit above 0x7F makes the URI invalid.
    explicit URIImpl(const std::wstring& text);
    // From UTF-8 text, the bytes taken as they are. depthChecked: the text is a nested part of a
    // text whose nesting depth was already checked.
    URIImpl(FromUTF8, std::string_view text, bool depthChecked = false);
    // scheme ":" nested text "!" path ["?" query] ["#" fragment]; the strings must already be
    // percent-encoded. The new URI holds its own nested URI, rebuilt from the text.
    URIImpl(const moxx::URI& nested, const std::wstring& scheme, const std::wstring& path, const std::wstring& query,
            const std::wstring& fragment);
    // On a finished parse result, without normalisation or character test and without nested URI.
    explicit URIImpl(std::shared_ptr<const URIParseResult> parsed);

    bool isValid() const override { return valid; }
    bool isLocalFile() const override;
    bool isComposite() const override;
    moxx::URIPtr getNestedURI() const override { return nested; }
    const std::wstring& getWideString() const override { return text.get(); }
    std::string getUTF8String() const override;
    std::wstring getLocationString() const override;
    const std::wstring& getScheme() const override { return scheme.get(); }
    const std::wstring& getHost() const override { return host.get(); }
    std::wstring getPath() const override { return localPath.get(); }
    std::wstring getBaseName() const override;
    const std::wstring& getExtension() const override { return extension.get(); }
    bool hasQuery() const override { return !query.get().empty(); }
    std::wstring getQueryValue(const std::wstring& key) const override;
    const std::wstring& getQuery() const override { return query.get(); }
    bool hasFragment() const override { return !fragment.get().empty(); }
    std::wstring getFragmentValue(const std::wstring& key) const override;
    const std::wstring& getFragment() const override { return fragment.get(); }

    // The raw parts of the outer text, as written.
    const URIParseResult& getParseResult() const { return *parsed; }

    // How deep a normalised text nests: how often it splits into outer and nested text.
    static int nestingDepth(std::string_view text);

private:
    void parse(std::string text, bool depthChecked);
    void extractParts();
    std::string composeText() const;

    std::shared_ptr<const URIParseResult> parsed;
    std::shared_ptr<URIImpl> nested;
    bool valid = false;
    InternedString text = emptyInterned<InternedString>();
    InternedString scheme = emptyInterned<InternedString>();
    InternedString host = emptyInterned<InternedString>();
    InternedString path = emptyInterned<InternedString>();
    InternedPath localPath = emptyInterned<InternedPath>();
    InternedString extension = emptyInterned<InternedString>();
    InternedString query = emptyInterned<InternedString>();
    InternedString fragment = emptyInterned<InternedString>();
};

// The normalisation of URI text before parsing: "\\" becomes "/", "/./" becomes "/" in one
// left-to-right pass, then one leading "./" is removed.
void normaliseText(std::string& text);

// Looks up the value of the first "key=value" item of a decoded query or fragment.
std::wstring lookupItem(const std::wstring& items, const std::wstring& key);

} // namespace resources
