#include "util/XMLUtils.h"

#include "mox/Object.h"
#include "util/common/StringUtils.h"

#include <vector>

namespace util::XMLUtils {

namespace {

std::ostream& openAttribute(std::ostream& out, const wchar_t* key) {
    return out << "\n\t<attribute key=\"" << StringUtils::toUTF8(key);
}

} // namespace

std::wstring escape(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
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
    if (capacity > firstSize) {
        buffer.assign(capacity, '\0');
        object->toXML(buffer.data(), &capacity, nullptr);
    }
    std::size_t len = 0;
    while (len < buffer.size() && buffer[len] != '\0')
        ++len;
    return std::string(buffer.data(), len);
}

std::ostream& writeObjectXML(std::ostream& out, const mox::Object* object) {
    return out << readObjectXML(object, 8192);
}

std::ostream& writeIntArrayAttribute(std::ostream& out, const wchar_t* key, const std::int32_t* values,
                                     std::size_t count) {
    openAttribute(out, key) << "\" type=\"int_array\">";
    for (std::size_t i = 0; i < count; ++i)
        out << "<item>" << values[i] << "</item>";
    return out << "</attribute>";
}

std::ostream& writeStringAttribute(std::ostream& out, const wchar_t* key, const wchar_t* value) {
    openAttribute(out, key) << "\" value=\"" << StringUtils::toUTF8(escape(value)) << "\" type=\"str\"/>";
    return out;
}

} // namespace util::XMLUtils
