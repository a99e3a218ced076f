/*
 * Writes the pieces of XML that public objects are made of. The attribute writers each pass a
 * small lambda for the value to writeScalar or writeArray, which supply the markup around it, so
 * one value formatter serves both the single and the array form of a type. Wide text goes through
 * a UTF-8 conversion, and string attribute values are escaped before it. readObjectXML works the
 * other way round, collecting an object's own XML into a string so that it can be embedded.
 */
#include "util/XMLUtils.h"

#include "mox/Object.h"
#include "util/common/StringUtils.h"

#include <boost/spirit/include/karma.hpp>

#include <charconv>
#include <cstring>
#include <vector>

namespace util::XMLUtils {

namespace {

namespace karma = boost::spirit::karma;

// Karma's default real policy already has the notation switch at 0.001 and 100000, half-up
// rounding of the fraction, dropped trailing zeros with one digit kept, an exponent of at least
// two digits and signed "nan"/"inf"; only the precision differs.
struct AttributeFloatPolicy : karma::real_policies<double> {
    // An upper limit on the fraction digits, not a fixed count: 0.5 still comes out as "0.5".
    static unsigned precision(double) { return 16; }
};

using AttributeFloatGenerator = karma::real_generator<double, AttributeFloatPolicy>;

// Long enough for "-" + 6 integer digits + "." + 16 digits + "e-324".
constexpr std::size_t FLOAT_TEXT_MAX = 64;

std::size_t formatFloat(char (&text)[FLOAT_TEXT_MAX], double value) {
    char* end = text;
    // Karma advances end past what it writes, so the length is the distance moved. No terminating
    // null is added, and callers must use the returned length.
    karma::generate(end, AttributeFloatGenerator(), value);
    return static_cast<std::size_t>(end - text);
}

template <typename Int> std::ostream& writeDecimal(std::ostream& out, Int value) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
    // out of room and its error code needs no check.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return out.write(text, result.ptr - text);
}

std::ostream& writeFloat(std::ostream& out, double value) {
    char text[FLOAT_TEXT_MAX];
    return out.write(text, static_cast<std::streamsize>(formatFloat(text, value)));
}

std::ostream& writeBool(std::ostream& out, bool value) {
    return out << (value ? "true" : "false");
}

std::ostream& writeWide(std::ostream& out, std::wstring_view text) {
    return out << StringUtils::toUTF8(text);
}

std::ostream& writeEscaped(std::ostream& out, const wchar_t* text) {
    // The text becomes a std::wstring for escape, so it must be a non-null, null-terminated
    // string.
    return writeWide(out, escape(text));
}

std::ostream& openAttribute(std::ostream& out, const wchar_t* key) {
    // The quote after the key is left open for the caller to close, because the scalar form goes
    // on with the value and the array form with the type.
    out << "\n\t<attribute key=\"";
    return writeWide(out, key);
}

// Scalar form: the value is written by write between the value and type pieces.
template <typename Write>
std::ostream& writeScalar(std::ostream& out, const wchar_t* key, const char* type, Write write) {
    openAttribute(out, key) << "\" value=\"";
    write(out);
    return out << "\" type=\"" << type << "\"/>";
}

// Array form: one <item> per value, no separators.
template <typename Write>
std::ostream& writeArray(std::ostream& out, const wchar_t* key, const char* type, std::size_t count, Write write) {
    openAttribute(out, key) << "\" type=\"" << type << "\">";
    // A count of 0 still writes the attribute, just without items, and the value array is then
    // never read.
    for (std::size_t i = 0; i < count; ++i) {
        out << "<item>";
        write(out, i);
        out << "</item>";
    }
    return out << "</attribute>";
}

} // namespace

std::wstring escape(const std::wstring& text) {
    std::wstring out;
    // Reserves the unescaped length only; the string grows further when characters are replaced by
    // longer entities.
    out.reserve(text.size());
    // Each source character is examined once and the output is never scanned again, so the
    // ampersand of an inserted entity is not escaped a second time.
    for (wchar_t c : text) {
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'"': out += L"&quot;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'\'': out += L"&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string readObjectXML(const mox::Object* object, std::size_t firstSize) {
    std::vector<char> buffer(firstSize, ' ');
    std::size_t capacity = firstSize;
    object->toXML(buffer.data(), &capacity, nullptr);
    // A larger reported capacity means the first text was cut. With a first size of 8192 and a
    // report of 9000, the buffer is refilled at 9000 characters and the object writes its XML
    // again from the start.
    if (capacity > firstSize) {
        buffer.assign(capacity, '\0');
        object->toXML(buffer.data(), &capacity, nullptr);
    }
    std::size_t len = 0;
    // The text ends at the first null, and the size test ends the scan if the buffer holds none.
    while (len < buffer.size() && buffer[len] != '\0')
        ++len;
    return std::string(buffer.data(), len);
}

std::ostream& writeObjectXML(std::ostream& out, const mox::Object* object) {
    // XML that fits in 8192 characters, its null included, costs one toXML call; longer XML costs
    // two.
    return out << readObjectXML(object, 8192);
}

void appendAttributeFloat(std::string& out, double value) {
    char text[FLOAT_TEXT_MAX];
    // Appends to what out already holds, so a caller can build a list of numbers in one string.
    out.append(text, formatFloat(text, value));
}

std::string formatAttributeFloat(double value) {
    std::string out;
    appendAttributeFloat(out, value);
    return out;
}

std::ostream& writeBoolAttribute(std::ostream& out, const wchar_t* key, bool value) {
    return writeScalar(out, key, "bool", [&](std::ostream& o) { writeBool(o, value); });
}

std::ostream& writeIntAttribute(std::ostream& out, const wchar_t* key, std::int32_t value) {
    return writeScalar(out, key, "int", [&](std::ostream& o) { writeDecimal(o, value); });
}

std::ostream& writeInt64Attribute(std::ostream& out, const wchar_t* key, std::int64_t value) {
    return writeScalar(out, key, "int64", [&](std::ostream& o) { writeDecimal(o, value); });
}

std::ostream& writeFloatAttribute(std::ostream& out, const wchar_t* key, double value) {
    return writeScalar(out, key, "float", [&](std::ostream& o) { writeFloat(o, value); });
}

std::ostream& writeStringAttribute(std::ostream& out, const wchar_t* key, const wchar_t* value) {
    return writeScalar(out, key, "str", [&](std::ostream& o) { writeEscaped(o, value); });
}

std::ostream& writeBoolArrayAttribute(std::ostream& out, const wchar_t* key, const bool* values, std::size_t count) {
    return writeArray(out, key, "bool_array", count, [&](std::ostream& o, std::size_t i) {
        // Reading the byte keeps a stored 2 from being undefined behaviour as a bool.
        unsigned char byte;
        std::memcpy(&byte, values + i, 1);
        writeBool(o, byte != 0);
    });
}

std::ostream& writeIntArrayAttribute(std::ostream& out, const wchar_t* key, const std::int32_t* values,
                                     std::size_t count) {
    return writeArray(out, key, "int_array", count,
                      [&](std::ostream& o, std::size_t i) { writeDecimal(o, values[i]); });
}

std::ostream& writeInt64ArrayAttribute(std::ostream& out, const wchar_t* key, const std::int64_t* values,
                                       std::size_t count) {
    return writeArray(out, key, "int64_array", count,
                      [&](std::ostream& o, std::size_t i) { writeDecimal(o, values[i]); });
}

std::ostream& writeFloatArrayAttribute(std::ostream& out, const wchar_t* key, const double* values, std::size_t count) {
    return writeArray(out, key, "float_array", count,
                      [&](std::ostream& o, std::size_t i) { writeFloat(o, values[i]); });
}

std::ostream& writeStringArrayAttribute(std::ostream& out, const wchar_t* key, const wchar_t* const* values,
                                        std::size_t count) {
    return writeArray(out, key, "str_array", count,
                      [&](std::ostream& o, std::size_t i) { writeEscaped(o, values[i]); });
}

std::ostream& writeElement(std::ostream& out, const char* name, const std::wstring& value) {
    out << "\n\t<" << name << ">";
    // The value is not escaped here, so a caller whose text may hold markup characters has to pass
    // it through escape first.
    writeWide(out, value);
    return out << "</" << name << ">";
}

std::ostream& writePointerElement(std::ostream& out, const char* name, const void* pointer) {
    const std::string& hex = StringUtils::hexDigits();
    std::uint64_t address = reinterpret_cast<std::uintptr_t>(pointer);
    char digits[16];
    // Fills the digits from the last to the first, four bits at a time, so that short addresses
    // keep their leading zeros: 0x2F gives fourteen zeros followed by 2F.
    for (int i = 15; i >= 0; --i) {
        digits[i] = hex[address & 0xF];
        address >>= 4;
    }
    out << "\n\t<" << name << ">0x";
    // digits has no terminating null, so its length is passed explicitly.
    out.write(digits, sizeof digits);
    return out << "</" << name << ">";
}

} // namespace util::XMLUtils
