#include "Text.h"

#include "Bytes.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace testsupport::lbc::detail {

void fail(int line, const std::string& message) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + message);
}

std::vector<std::string> tokenize(const std::string& text, int line) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && text[i] == '#' &&
        (i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]))))
        return tokens;
    std::string current;
    bool inToken = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            inToken = true;
            current += c;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                current += text[i];
                if (text[i] == '\\' && i + 1 < text.size())
                    current += text[++i];
            }
            if (i >= text.size())
                fail(line, "unterminated text");
            current += '"';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            break;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inToken)
                tokens.push_back(current);
            current.clear();
            inToken = false;
        } else {
            inToken = true;
            current += c;
        }
    }
    if (inToken)
        tokens.push_back(current);
    return tokens;
}

std::vector<Line> splitLines(const std::string& text, int firstLine) {
    std::vector<Line> lines;
    std::size_t start = 0;
    int number = firstLine;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::vector<std::string> tokens = tokenize(text.substr(start, end - start), number);
        if (!tokens.empty())
            lines.push_back({number, std::move(tokens)});
        start = end + 1;
        ++number;
    }
    return lines;
}

namespace {

void appendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string textOf(const std::string& token, int line) {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        return token;
    std::string out;
    for (std::size_t i = 1; i + 1 < token.size(); ++i) {
        const char c = token[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 2 >= token.size())
            fail(line, "escape at the end of " + token);
        const char e = token[++i];
        switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case 'x': {
            if (i + 2 >= token.size() - 1 || hexDigit(token[i + 1]) < 0 || hexDigit(token[i + 2]) < 0)
                fail(line, "\\x needs two hexadecimal digits in " + token);
            out += static_cast<char>(hexDigit(token[i + 1]) * 16 + hexDigit(token[i + 2]));
            i += 2;
            break;
        }
        case 'u': {
            const std::size_t close = token.find('}', i);
            if (i + 1 >= token.size() || token[i + 1] != '{' || close == std::string::npos)
                fail(line, "\\u needs the form \\u{HEX} in " + token);
            const std::string digits = token.substr(i + 2, close - i - 2);
            char* end = nullptr;
            const unsigned long cp = std::strtoul(digits.c_str(), &end, 16);
            if (digits.empty() || *end != '\0' || cp > 0x10FFFF)
                fail(line, "bad code point in " + token);
            appendCodePoint(out, static_cast<std::uint32_t>(cp));
            i = close;
            break;
        }
        default: fail(line, std::string("unknown escape \\") + e + " in " + token);
        }
    }
    return out;
}

std::int64_t integerOf(const std::string& token, int line) {
    // Decimal, or hexadecimal after "0x"; hexadecimal values up to 64 bits are bit patterns.
    const bool negative = !token.empty() && token[0] == '-';
    const std::string digits = negative ? token.substr(1) : token;
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const std::string body = hex ? digits.substr(2) : digits;
    if (body.empty() || body.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        fail(line, "not an integer: " + token);
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(body.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || (!hex && magnitude > static_cast<unsigned long long>(INT64_MAX) + (negative ? 1 : 0)))
        fail(line, "integer out of range: " + token);
    return negative ? static_cast<std::int64_t>(0ULL - magnitude) : static_cast<std::int64_t>(magnitude);
}

double numberOf(const std::string& token, int line) {
    if (token == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (token == "-nan")
        return -std::numeric_limits<double>::quiet_NaN();
    if (token == "inf" || token == "infinity")
        return std::numeric_limits<double>::infinity();
    if (token == "-inf" || token == "-infinity")
        return -std::numeric_limits<double>::infinity();
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (token.empty() || *end != '\0')
        fail(line, "not a number: " + token);
    return value;
}

std::vector<std::uint8_t> hexOf(const std::string& token, int line) {
    std::string digits = token;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() % 2 != 0)
        fail(line, "hexadecimal bytes need an even number of digits: " + token);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexDigit(digits[i]), low = hexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            fail(line, "not hexadecimal: " + token);
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

std::uint16_t flagsOf(const std::vector<std::string>& words, int line) {
    static const std::pair<const char*, std::uint16_t> known[] = {
        {"public", 0x0001},     {"private", 0x0002},   {"protected", 0x0004},    {"static", 0x0008},
        {"final", 0x0010},      {"super", 0x0020},     {"synchronized", 0x0020}, {"volatile", 0x0040},
        {"bridge", 0x0040},     {"transient", 0x0080}, {"varargs", 0x0080},      {"native", 0x0100},
        {"interface", 0x0200},  {"abstract", 0x0400},  {"strict", 0x0800},       {"synthetic", 0x1000},
        {"annotation", 0x2000}, {"enum", 0x4000}};
    std::uint32_t flags = 0;
    for (const std::string& word : words) {
        bool found = false;
        for (const auto& [name, bit] : known) {
            if (word == name) {
                flags |= bit;
                found = true;
            }
        }
        if (!found)
            flags |= static_cast<std::uint32_t>(integerOf(word, line));
    }
    if (flags > 0xFFFF)
        fail(line, "access flags above 0xFFFF");
    return static_cast<std::uint16_t>(flags);
}

namespace {

const std::string RX = "com/vorn/rx/";

std::string className(const std::string& name) {
    if (name == "String")
        return "java/lang/String";
    if (name == "FloatArray" || name == "BoolArray" || name == "StringArray" || name == "SplitNode")
        return RX + name;
    return name;
}

// "name(desc)" into its two parts.
std::pair<std::string, std::string> splitMethod(const std::string& text, int line) {
    const std::size_t open = text.find('(');
    if (open == std::string::npos || open == 0)
        fail(line, "expected name(descriptor): " + text);
    return {text.substr(0, open), text.substr(open)};
}

// "A<sep>B" at the first separator.
std::pair<std::string, std::string> splitAt(const std::string& text, char separator, int line) {
    const std::size_t at = text.find(separator);
    if (at == std::string::npos)
        fail(line, std::string("expected '") + separator + "' in " + text);
    return {text.substr(0, at), text.substr(at + 1)};
}

} // namespace

std::uint16_t poolOperand(ClassFile& file, const std::string& token, int line) {
    ConstantPoolBuilder& pool = file.pool();
    if (token.size() > 1 && token[0] == '#')
        return static_cast<std::uint16_t>(integerOf(token.substr(1), line));
    if (!token.empty() && token[0] == '"')
        return pool.string(textOf(token, line));
    const auto [kind, rest] = splitAt(token, ':', line);
    if (kind == "string")
        return pool.string(textOf(rest, line));
    if (kind == "utf8")
        return pool.utf8(textOf(rest, line));
    if (kind == "int")
        return pool.integer(static_cast<std::int32_t>(integerOf(rest, line)));
    if (kind == "float")
        return pool.floatValue(static_cast<float>(numberOf(rest, line)));
    if (kind == "long")
        return pool.longValue(integerOf(rest, line));
    if (kind == "double")
        return pool.doubleValue(numberOf(rest, line));
    if (kind == "class")
        return pool.classRef(className(rest));
    if (kind == "nat") {
        const auto [name, descriptor] = splitAt(rest, ':', line);
        return pool.nameAndType(name, descriptor);
    }
    if (kind == "builtin") {
        const auto [name, descriptor] = splitMethod(rest, line);
        return pool.methodRef(RX + "Builtins", name, descriptor);
    }
    if (kind == "rule") {
        const auto [name, descriptor] = splitMethod(rest, line);
        return pool.methodRef(file.className, name, descriptor);
    }
    if (kind == "selector")
        return pool.methodRef(RX + rest, "valueOf", "(Ljava/lang/String;)L" + RX + rest + ";");
    if (kind == "enum") {
        const auto [type, value] = splitAt(rest, '.', line);
        return pool.fieldRef(RX + type, value, "L" + RX + type + ";");
    }
    if (kind == "attr") {
        const auto [name, descriptor] = splitAt(rest, ':', line);
        return pool.fieldRef(file.className, name, descriptor);
    }
    if (kind == "method" || kind == "imethod") {
        const auto [owner, member] = splitAt(rest, '.', line);
        const auto [name, descriptor] = splitMethod(member, line);
        return kind == "method" ? pool.methodRef(className(owner), name, descriptor)
                                : pool.interfaceMethodRef(className(owner), name, descriptor);
    }
    if (kind == "field") {
        const auto [owner, member] = splitAt(rest, '.', line);
        const auto [name, descriptor] = splitAt(member, ':', line);
        return pool.fieldRef(className(owner), name, descriptor);
    }
    fail(line, "unknown pool operand: " + token);
}

std::uint16_t constantOperand(ClassFile& file, const std::string& token, bool wide, int line) {
    if (token.empty() || token[0] == '#' || token[0] == '"' || token.find(':') != std::string::npos)
        return poolOperand(file, token, line);
    const bool fractional =
        token.find_first_of(".eEn") != std::string::npos && !(token.size() > 1 && (token[1] == 'x' || token[1] == 'X'));
    if (wide)
        return fractional ? file.pool().doubleValue(numberOf(token, line))
                          : file.pool().longValue(integerOf(token, line));
    return fractional ? file.pool().floatValue(static_cast<float>(numberOf(token, line)))
                      : file.pool().integer(static_cast<std::int32_t>(integerOf(token, line)));
}

std::vector<std::uint8_t> bodyOf(ClassFile& file, const std::vector<std::string>& tokens, std::size_t from, int line) {
    std::vector<std::uint8_t> body;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (token.rfind("u1=", 0) == 0) {
            putU1(body, static_cast<std::uint32_t>(integerOf(token.substr(3), line)));
        } else if (token.rfind("u2=", 0) == 0) {
            const std::string value = token.substr(3);
            const bool number =
                !value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-');
            putU2(body, number ? static_cast<std::uint32_t>(integerOf(value, line)) : poolOperand(file, value, line));
        } else if (token.rfind("u4=", 0) == 0) {
            putU4(body, static_cast<std::uint32_t>(integerOf(token.substr(3), line)));
        } else {
            putBytes(body, hexOf(token, line));
        }
    }
    return body;
}

} // namespace testsupport::lbc::detail
