#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace mox {
class Object;
}

// Writers of the XML pieces that the toXML of public objects share. Output is narrow UTF-8.
namespace util::XMLUtils {

// Escaped for a double-quoted attribute value: & " < > and the apostrophe.
std::wstring escape(const std::wstring& text);

// Asks the object for its XML with a first buffer of firstSize characters and, when it reports
// more, once more with exactly the size it needs. Never reads past the buffer.
std::string readObjectXML(const mox::Object* object, std::size_t firstSize);

// Writes a public object's XML (used where one object embeds another's).
std::ostream& writeObjectXML(std::ostream& out, const mox::Object* object);

std::ostream& writeIntArrayAttribute(std::ostream& out, const wchar_t* key, const std::int32_t* values,
                                     std::size_t count);
std::ostream& writeStringAttribute(std::ostream& out, const wchar_t* key, const wchar_t* value);

} // namespace util::XMLUtils
