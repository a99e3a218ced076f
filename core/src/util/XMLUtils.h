#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace mox {
class Object;
}

// Writers of the XML pieces that the toXML of public objects share. Output is narrow UTF-8;
// wide texts are converted with unpaired surrogates dropped. Each writer appends one element
// and returns the stream. Keys, element names and text-element values are written as they are;
// only the values of the string writers are escaped.
namespace util::XMLUtils {

// Escaped for a double-quoted attribute value: & " < > and the apostrophe.
std::wstring escape(const std::wstring& text);

// Asks the object for its XML with a first buffer of firstSize characters and, when it reports
// more, once more with exactly the size it needs. Never reads past the buffer.
std::string readObjectXML(const mox::Object* object, std::size_t firstSize);

// Writes a public object's XML (used where one object embeds another's).
std::ostream& writeObjectXML(std::ostream& out, const mox::Object* object);

// The attribute float format: "nan"/"inf" with their signs; plain notation for zero and for
// magnitudes in [0.001, 100000), scientific ("1.0e05", "1.0e-07") otherwise; at most 16
// fraction digits rounded half up, trailing zeros dropped but one digit kept.
void appendAttributeFloat(std::string& out, double value);
std::string formatAttributeFloat(double value);

// <attribute key="k" value="v" type="..."/>
std::ostream& writeBoolAttribute(std::ostream& out, const wchar_t* key, bool value);
std::ostream& writeIntAttribute(std::ostream& out, const wchar_t* key, std::int32_t value);
std::ostream& writeInt64Attribute(std::ostream& out, const wchar_t* key, std::int64_t value);
std::ostream& writeFloatAttribute(std::ostream& out, const wchar_t* key, double value);
std::ostream& writeStringAttribute(std::ostream& out, const wchar_t* key, const wchar_t* value);

// <attribute key="k" type="..._array"><item>v</item>...</attribute>
// The bool items are read as bytes: any non-zero byte is "true" (stores may hold other bytes
// than 0 and 1).
std::ostream& writeBoolArrayAttribute(std::ostream& out, const wchar_t* key, const bool* values, std::size_t count);
std::ostream& writeIntArrayAttribute(std::ostream& out, const wchar_t* key, const std::int32_t* values,
                                     std::size_t count);
std::ostream& writeInt64ArrayAttribute(std::ostream& out, const wchar_t* key, const std::int64_t* values,
                                       std::size_t count);
std::ostream& writeFloatArrayAttribute(std::ostream& out, const wchar_t* key, const double* values, std::size_t count);
std::ostream& writeStringArrayAttribute(std::ostream& out, const wchar_t* key, const wchar_t* const* values,
                                        std::size_t count);

// <name>value</name>, the value unescaped.
std::ostream& writeElement(std::ostream& out, const char* name, const std::wstring& value);
// <name>0x0000000012AB34CD</name>: sixteen upper-case hexadecimal digits.
std::ostream& writePointerElement(std::ostream& out, const char* name, const void* pointer);

} // namespace util::XMLUtils
