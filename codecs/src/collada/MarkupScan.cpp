/*
 * Splits a document into tags, texts and declarations and passes them to a visitor in document
 * order, without building a tree or checking that tags match. scanMarkup finds where each piece of
 * markup ends, with helpers for the kinds in which quotes may hide a '>'. Visitors get raw text
 * and can use the other functions here to decode references, read attributes and work out which
 * elements an end tag closes.
 */
#include "collada/MarkupScan.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace collada {

namespace {

// Writes one code point as one to four bytes. U+00E9 takes the second branch: 0xC0 | 3 gives C3
// and 0x80 | 0x29 gives A9.
void appendUTF8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The end of the markup starting at open ('>' included), quotes honoured; npos when unterminated.
std::size_t tagEnd(const std::string& document, std::size_t open) {
    // Holds the quote character that is open, or 0. In <a b=">"> the first '>' is inside quotes,
    // so the tag ends at the second.
    char quote = 0;
    for (std::size_t p = open + 1; p < document.size(); ++p) {
        const char c = document[p];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return p + 1;
        }
    }
    return std::string::npos;
}

// The end of the markup declaration starting at open ("<!"), '>' included, as the XML parser reads
// it: quoted literals may hold '[' and '>', and an internal subset runs from its '[' to its ']'
// past the comments, processing instructions and literals inside. npos when unterminated.
std::size_t declarationEnd(const std::string& document, std::size_t open) {
    char quote = 0;
    bool subset = false;
    for (std::size_t p = open + 2; p < document.size(); ++p) {
        const char c = document[p];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            // Quotes are tested before brackets, both inside and outside the subset, so a
            // literal's ']' or '>' ends nothing.
            quote = c;
        } else if (!subset) {
            if (c == '[')
                subset = true;
            else if (c == '>')
                return p + 1;
        } else if (document.compare(p, 4, "<!--") == 0) {
            p = document.find("-->", p + 4);
            if (p == std::string::npos)
                return p;
            // Leaves p on the last character of "-->", and the loop's own step then moves past it.
            // Skipping the comment whole keeps an apostrophe in it from opening a literal.
            p += 2;
        } else if (document.compare(p, 2, "<?") == 0) {
            p = document.find("?>", p + 2);
            if (p == std::string::npos)
                return p;
            ++p;
        } else if (c == ']') {
            // After the subset closes, the next unquoted '>' ends the declaration.
            subset = false;
        }
    }
    return std::string::npos;
}

} // namespace

// Decodes in one pass and never reads its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<".
std::string decodeReferences(std::string_view text, bool attribute) {
    static constexpr std::pair<std::string_view, char> NAMED[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&') {
            out.push_back(attribute && (c == '\t' || c == '\n' || c == '\r') ? ' ' : c);
            continue;
        }
        const std::string_view rest = text.substr(i + 1);
        bool decoded = false;
        for (const auto& [name, value] : NAMED) {
            // The names include their semicolon, so "&amp" without one stays as written.
            if (rest.substr(0, name.size()) == name) {
                out.push_back(value);
                // Moves to the semicolon; the loop's step then goes past it.
                i += name.size();
                decoded = true;
                break;
            }
        }
        if (!decoded && !rest.empty() && rest[0] == '#') {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            std::size_t p = hex ? 2 : 1;
            std::uint32_t code = 0;
            bool digits = false;
            // Stopping once code passes 0x10FFFF keeps the 32-bit value from wrapping, however
            // many digits follow: the largest value reached is 0x10FFFF * 16 + 15.
            for (; p < rest.size() && code <= 0x10FFFF; ++p) {
                const char d = rest[p];
                int v = -1;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                if (v < 0)
                    break;
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                digits = true;
            }
            if (digits && p < rest.size() && rest[p] == ';' && code <= 0x10FFFF) {
                appendUTF8(out, code);
                // For "&#x41;" p is 4 here, the place of ';' in "#x41;", so i moves on by 5 to the
                // semicolon.
                i += p + 1;
                decoded = true;
            }
        }
        // Only the '&' is copied here; the characters after it go through the loop as ordinary
        // text.
        if (!decoded)
            out.push_back(c);
    }
    return out;
}

std::size_t openAfterEnd(const std::vector<std::string>& open, std::string_view name) {
    // Searches from the innermost element outwards. With a, b and c open, the end of b returns 1,
    // which closes c along with b.
    for (std::size_t at = open.size(); at > 0; --at)
        if (open[at - 1] == name)
            return at - 1;
    return open.size();
}

std::string_view localName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<std::string> attributeValue(std::string_view attributes, std::string_view wanted, bool withPrefix) {
    std::size_t p = 0;
    while (p < attributes.size()) {
        // The slash of an empty element is still part of the attribute text, so it is skipped like
        // white space.
        while (p < attributes.size() && (attributes[p] == ' ' || attributes[p] == '\t' || attributes[p] == '\n' ||
                                         attributes[p] == '\r' || attributes[p] == '/'))
            ++p;
        const std::size_t nameStart = p;
        while (p < attributes.size() && attributes[p] != '=' && attributes[p] != ' ' && attributes[p] != '\t' &&
               attributes[p] != '\n' && attributes[p] != '\r')
            ++p;
        const std::string_view name = attributes.substr(nameStart, p - nameStart);
        while (p < attributes.size() && attributes[p] != '=' && attributes[p] != '"' && attributes[p] != '\'')
            ++p;
        // Without an '=' after the name the search gives up, and attributes further on are not
        // looked at.
        if (p >= attributes.size() || attributes[p] != '=')
            return std::nullopt;
        ++p;
        while (p < attributes.size() && attributes[p] != '"' && attributes[p] != '\'')
            ++p;
        if (p >= attributes.size())
            return std::nullopt;
        const char quote = attributes[p];
        // The value runs to the same quote character that opened it, so the other kind may stand
        // inside. The first matching attribute wins.
        const std::size_t valueEnd = attributes.find(quote, p + 1);
        if (valueEnd == std::string_view::npos)
            return std::nullopt;
        const std::string_view value = attributes.substr(p + 1, valueEnd - p - 1);
        p = valueEnd + 1;
        if (name == wanted || (withPrefix && localName(name) == wanted))
            return decodeReferences(value, true);
    }
    return std::nullopt;
}

void scanMarkup(const std::string& document, MarkupVisitor& visitor) {
    const std::string_view all(document);
    std::size_t at = 0;
    while (at < document.size()) {
        const std::size_t open = document.find('<', at);
        // Called before each piece of markup, with an empty view when two tags touch.
        visitor.text(all.substr(at, (open == std::string::npos ? document.size() : open) - at));
        if (open == std::string::npos)
            return;
        const std::string_view rest = all.substr(open);
        std::size_t next = std::string::npos;
        // The order of these tests matters: comments and CDATA sections also begin with "<!", so
        // they must be tried before the declaration branch.
        if (rest.substr(0, 4) == "<!--") {
            const std::size_t close = document.find("-->", open + 4);
            next = close == std::string::npos ? close : close + 3;
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            const std::size_t close = document.find("]]>", open + 9);
            // A CDATA section with no end is not reported as text, and the scan stops below.
            if (close != std::string::npos)
                visitor.text(all.substr(open + 9, close - open - 9));
            next = close == std::string::npos ? close : close + 3;
        } else if (rest.substr(0, 2) == "<?") {
            const std::size_t close = document.find("?>", open + 2);
            next = close == std::string::npos ? close : close + 2;
        } else if (rest.substr(0, 2) == "<!") {
            next = declarationEnd(document, open);
            // An unterminated declaration still reaches the visitor, with everything up to the end
            // of the document, before the scan stops.
            visitor.declaration(all.substr(open, (next == std::string::npos ? document.size() : next) - open));
        } else {
            next = tagEnd(document, open);
            if (next == std::string::npos)
                return;
            const bool closing = rest.size() > 1 && rest[1] == '/';
            const std::size_t nameStart = open + (closing ? 2 : 1);
            std::size_t nameEnd = nameStart;
            // next - 1 is the place of the closing '>', so the name cannot run beyond its tag.
            while (nameEnd < next - 1 &&
                   std::string_view(" \t\n\r/>").find(document[nameEnd]) == std::string_view::npos)
                ++nameEnd;
            const std::string_view name = localName(all.substr(nameStart, nameEnd - nameStart));
            if (closing) {
                visitor.end(name);
            } else {
                // The attribute view leaves out '>' but keeps a trailing '/', by which a visitor
                // can tell an empty element.
                visitor.start(name, all.substr(nameEnd, next - 1 - nameEnd));
                if (document[next - 2] == '/')
                    visitor.end(name);
            }
        }
        if (next == std::string::npos)
            return;
        at = next;
    }
}

} // namespace collada
