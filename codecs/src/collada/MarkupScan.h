#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace collada {

// A light walk over a document's markup for the checks that must run before the packaged loader
// sees it. Comments, processing instructions and the document type are skipped; CDATA sections
// count as text. Element names reach the visitor without their prefix, as the loader matches them.
// It reads a malformed document to its end: the loader acts on such a document up to its fault.
// Names, attributes and texts reach the visitor as views into the scanned document.
class MarkupVisitor {
public:
    virtual ~MarkupVisitor() = default;
    // attributes: the start tag's text after its name. An empty element also gets its end.
    virtual void start(std::string_view name, std::string_view attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view content) = 0;
    // A markup declaration other than a comment or CDATA section (the document type with its
    // internal subset), from "<!" to its closing ">".
    virtual void declaration(std::string_view) {}
};

void scanMarkup(const std::string& document, MarkupVisitor& visitor);

// How many of the open elements (outermost first) stay open after the end tag of name: those
// outside the innermost open element of that name; all of them after a stray end tag, which
// closes nothing.
std::size_t openAfterEnd(const std::vector<std::string>& open, std::string_view name);

std::string_view localName(std::string_view name);

// Character and predefined entity references decoded; in an attribute value, literal white
// space becomes a space as the parser normalises it. Unknown references stay as written.
std::string decodeReferences(std::string_view text, bool attribute);

// The decoded value of an attribute in a start tag's attribute text; withPrefix also matches
// "prefix:name".
std::optional<std::string> attributeValue(std::string_view attributes, std::string_view wanted, bool withPrefix);

} // namespace collada
