/*
 * Descriptor types are spelled out here as names: fieldTypeName() reads one type and moves a
 * cursor past it, while readable() rewrites a finished name for display. Brackets stay in front in
 * the first and move to the back in the second.
 */
#include "rules/TypeNames.h"

#include <iostream>
#include <stdexcept>

namespace typenames {

std::string fieldTypeName(const std::string& descriptor, std::size_t& pos) {
    std::string prefix;
    while (pos < descriptor.size() && descriptor[pos] == '[') {
        prefix += '[';
        ++pos;
    }
    const std::string c = pos < descriptor.size() ? descriptor.substr(pos, 1) : std::string();
    const char* name = nullptr;
    // The end of the text, also after trailing brackets, maps to the zero character and so fails
    // in the default case.
    switch (c.empty() ? '\0' : c[0]) {
    case 'B': name = "byte"; break;
    case 'C': name = "char"; break;
    case 'D': name = "double"; break;
    case 'F': name = "float"; break;
    case 'I': name = "int"; break;
    case 'J': name = "long"; break;
    case 'S': name = "short"; break;
    case 'Z': name = "boolean"; break;
    case 'V': name = "void"; break;
    case 'L': {
        // Without a ";" the name runs to the end of the text and pos stops there.
        // "[Ljava/lang/String;" gives "[java.lang.String" with pos 19.
        const std::size_t end = descriptor.find(';', pos);
        std::string className =
            descriptor.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        for (char& ch : className)
            if (ch == '/')
                ch = '.';
        pos = end == std::string::npos ? descriptor.size() : end + 1;
        return prefix + className;
    }
    default:
        std::cerr << "unknown field type:" << c << std::endl;
        throw std::runtime_error("Reading LBC failed: Unknown field type: " + c);
    }
    ++pos;
    return prefix + name;
}

std::string fieldTypeName(const std::string& descriptor) {
    std::size_t pos = 0;
    return fieldTypeName(descriptor, pos);
}

// For example "[[java/util/Map$Entry" becomes "java.util.Map.Entry[][]".
std::string readable(const std::string& name) {
    std::size_t brackets = 0;
    while (brackets < name.size() && name[brackets] == '[')
        ++brackets;
    std::string out = name.substr(brackets);
    for (char& ch : out)
        if (ch == '$' || ch == '/')
            ch = '.';
    for (std::size_t i = 0; i < brackets; ++i)
        out += "[]";
    return out;
}

} // namespace typenames
