#pragma once

#include <string>

// The packaged stream writer escapes element texts but writes attribute values as they are handed
// over, and neither drops the characters XML forbids.
namespace collada {

// UTF-8 text made safe for an attribute value or element text: '&', '<', '>' and '"' become
// entities, and the characters XML 1.0 forbids (below U+0020 except tab, line feed and carriage
// return) become "_".
std::string xmlText(const std::string& text);

// Characters XML 1.0 forbids become "_"; nothing is escaped (for texts the writer escapes).
std::string withoutForbiddenCharacters(const std::string& text);

// A name attribute: the 1.4.1 schema types them as NCName, so what is no NCName is converted the
// way the writer library converts ids; then made safe as xmlText.
std::string nameAttribute(const std::string& name);

} // namespace collada
