// ASCII 7.4 output, collected in blocks before it reaches the stream. Numbers in the shortest
// form that reads back exactly, whatever the locale.
#include "fbx/file/Writer.h"

#include <charconv>
#include <cmath>

namespace fbx {

namespace {

// A threshold, not a cap: the size is tested after a record or an array element, so one long
// string can carry the buffer past it. The constructor reserves twice as much to leave room for
// that overshoot.
constexpr std::size_t BLOCK = 1 << 16;

// Thrown at whatever depth the recursion has reached and turned into a reason and false by
// writeAsciiDocument.
struct Failure {
    std::string what;
};

class AsciiWriter {
public:
    explicit AsciiWriter(Stream& stream) : stream(stream) { out.reserve(2 * BLOCK); }

    void write(const Document& document) {
        out += "; FBX 7.4.0 project file\n";
        out += "; ----------------------------------------------------\n";
        for (const Record& r : document.records) {
            out += '\n';
            writeRecord(r, 0);
        }
        // What is left since the last block is still only in memory; without this call a small
        // document would never reach the stream.
        flush();
    }

private:
    void flush() {
        if (out.empty())
            return;
        if (stream.write(out.data(), out.size()) != out.size() || stream.getError() != 0)
            throw Failure{"writing to the stream failed"};
        out.clear();
    }

    void indent(std::size_t depth) { out.append(depth, '\t'); }

    // Writes name, properties and body, calling itself one tab deeper for each child. Braces come
    // from here only when there are children or no properties at all; an array property brings its
    // own braces from writeArray.
    void writeRecord(const Record& r, std::size_t depth) {
        indent(depth);
        out += r.name;
        out += ": ";
        bool arrayBody = false;
        for (std::size_t i = 0; i < r.properties.size(); ++i) {
            if (i > 0)
                out += ", ";
            const Property& p = r.properties[i];
            if (p.isArray()) {
                writeArray(p, depth);
                arrayBody = true;
            } else {
                writeValue(p);
            }
        }
        if (!arrayBody && (!r.children.empty() || r.properties.empty())) {
            out += " {\n";
            for (const Record& child : r.children)
                writeRecord(child, depth + 1);
            indent(depth);
            out += '}';
        }
        out += '\n';
        // Tested after nested records too, so a large tree goes out in pieces while its parents
        // are still unfinished.
        if (out.size() >= BLOCK)
            flush();
    }

    void writeNumber(double v) {
        if (!std::isfinite(v)) {
            out += std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
            return;
        }
        char text[32];
        // Without a precision argument to_chars picks the shortest text that reads back to the
        // same double, at most 24 characters. It writes no terminating NUL, hence the append up to
        // result.ptr.
        const auto result = std::to_chars(text, text + sizeof text, v);
        out.append(text, result.ptr);
    }

    void writeInteger(std::int64_t v) {
        char text[24];
        const auto result = std::to_chars(text, text + sizeof text, v);
        out.append(text, result.ptr);
    }

    // A quote would end the string early, so it becomes an entity. Line breaks become blanks,
    // which keeps the value on one line but cannot be undone on reading.
    void writeString(const std::string& s) {
        out += '"';
        for (const char c : s) {
            if (c == '"')
                out += "&quot;";
            else if (c == '\n' || c == '\r')
                out += ' ';
            else
                out += c;
        }
        out += '"';
    }

    void writeBase64(const std::string& bytes) {
        static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        out += '"';
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
            std::uint32_t v = 0;
            // Missing bytes at the end count as zero, so the first byte stays in bits 16 to 23.
            // The cast keeps bytes above 127 from being sign-extended over their neighbours.
            for (std::size_t k = 0; k < 3; ++k)
                v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
            // A group of n bytes gives n + 1 digits, then padding: the single byte 0x4D becomes v
            // = 0x4D0000, digits 19 and 16, and so "TQ==".
            for (std::size_t k = 0; k < 4; ++k)
                out += k <= n ? DIGITS[(v >> (18 - 6 * k)) & 63] : '=';
        }
        out += '"';
    }

    void writeValue(const Property& p) {
        switch (p.type) {
        case 'C': out += p.integer != 0 ? 'T' : 'F'; break;
        case 'Y':
        case 'I':
        case 'L': writeInteger(p.integer); break;
        case 'F':
        case 'D': writeNumber(p.number); break;
        case 'S': writeString(p.text); break;
        case 'R': writeBase64(p.text); break;
        default: throw Failure{std::string("unknown property type ") + p.type};
        }
    }

    // At depth 0 the integers 1, 2, 3 become "*3 {", a line with a tab and "a: 1,2,3", and a
    // closing brace.
    void writeArray(const Property& p, std::size_t depth) {
        const bool numbers = p.type == 'd' || p.type == 'f';
        const std::size_t count = numbers ? p.numbers.size() : p.integers.size();
        out += '*';
        writeInteger(static_cast<std::int64_t>(count));
        out += " {\n";
        indent(depth + 1);
        out += "a: ";
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                out += ',';
            if (numbers)
                writeNumber(p.numbers[i]);
            else
                writeInteger(p.integers[i]);
            // One array can be far larger than a block, so it is flushed between elements instead
            // of being held whole as text.
            if (out.size() >= BLOCK)
                flush();
        }
        out += '\n';
        indent(depth);
        out += '}';
    }

    Stream& stream;
    std::string out;
};

} // namespace

// After a failure the stream may already hold the blocks flushed before it.
bool writeAsciiDocument(const Document& document, Stream& stream, std::string& reason) {
    try {
        AsciiWriter(stream).write(document);
        return true;
    } catch (const Failure& f) {
        reason = f.what;
        return false;
    }
}

} // namespace fbx
