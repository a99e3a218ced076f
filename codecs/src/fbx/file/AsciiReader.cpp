// ASCII FBX 7.x: "Key: value, value, ... { children }" records, "; " comments, quoted strings,
// C-locale numbers, bare words and "*N { a: v, v, ... }" arrays, read token by token.
#include "common/CNumbers.h"
#include "fbx/file/Records.h"

#include <cctype>
#include <charconv>

namespace fbx {

namespace {

// Thrown by both the tokenizer and the parser to abandon the parse from any depth;
// readAsciiDocument turns it into the reason text.
struct Failure {
    std::string what;
    std::size_t line;
};

enum class TokenKind { End, Key, String, Word, Comma, Open, Close, Star };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::size_t line = 1;
};

// Splits the text into tokens with one token of lookahead. While a token is peeked, pos already
// stands behind it, so remaining and currentLine describe the text after that token.
class Tokenizer {
public:
    Tokenizer(const char* text, std::size_t size) : text(text), size(size) {}

    const Token& peek() {
        if (!peeked) {
            next = read();
            peeked = true;
        }
        return next;
    }
    Token take() {
        peek();
        // Marks the lookahead as used up, so the next peek reads a new token instead of the
        // moved-out one.
        peeked = false;
        return std::move(next);
    }
    std::size_t remaining() const { return size - pos; }
    std::size_t currentLine() const { return line; }

private:
    // The colon is left out on purpose of the grammar: it ends a word and makes it a key. The cast
    // to unsigned char is needed because isalnum is undefined for negative values.
    static bool wordChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '+' || c == '.' ||
               c == '|' || c == '#' || c == '&' || c == '/' || c == '\\' || c == '@' || c == '$' || c == '%';
    }

    Token read() {
        // Blanks and comments can alternate, so the skipping repeats until neither follows. A
        // comment stops in front of its newline, which the blank loop then counts.
        for (;;) {
            while (pos < size && std::isspace(static_cast<unsigned char>(text[pos])) != 0) {
                if (text[pos] == '\n')
                    ++line;
                ++pos;
            }
            if (pos < size && text[pos] == ';') {
                while (pos < size && text[pos] != '\n')
                    ++pos;
                continue;
            }
            break;
        }
        Token t;
        t.line = line;
        // At the end of the text the token keeps its default kind, End, and further reads give End
        // again.
        if (pos >= size)
            return t;
        const char c = text[pos];
        switch (c) {
        case ',': ++pos, t.kind = TokenKind::Comma; return t;
        case '{': ++pos, t.kind = TokenKind::Open; return t;
        case '}': ++pos, t.kind = TokenKind::Close; return t;
        case '*': ++pos, t.kind = TokenKind::Star; return t;
        case '"': return readString(t);
        default: break;
        }
        if (!wordChar(c))
            throw Failure{std::string("unexpected character '") + c + "'", line};
        const std::size_t start = pos;
        while (pos < size && wordChar(text[pos]))
            ++pos;
        t.text.assign(text + start, pos - start);
        // The colon must touch the word: "Version: 7400" gives the key "Version" and the word
        // "7400", while a colon after a space is an unexpected character.
        if (pos < size && text[pos] == ':') {
            ++pos;
            t.kind = TokenKind::Key;
        } else {
            t.kind = TokenKind::Word;
        }
        return t;
    }

    // Reads from the opening quote to the closing one. Newlines are part of the text and are
    // counted, but the token keeps the line it began on, which is also the line an unterminated
    // string is reported at.
    Token& readString(Token& t) {
        ++pos;
        t.kind = TokenKind::String;
        for (;;) {
            if (pos >= size)
                throw Failure{"unterminated string", t.line};
            const char c = text[pos];
            if (c == '"') {
                ++pos;
                return t;
            }
            if (c == '\n')
                ++line;
            // The length is tested before the six characters are compared, so the view stays
            // inside the text. An ampersand that starts anything else is kept as it is.
            if (c == '&' && text + pos + 6 <= text + size && std::string_view(text + pos, 6) == "&quot;") {
                t.text.push_back('"');
                pos += 6;
                continue;
            }
            t.text.push_back(c);
            ++pos;
        }
    }

    const char* text;
    std::size_t size;
    std::size_t pos = 0;
    std::size_t line = 1;
    Token next;
    bool peeked = false;
};

// Integral text within 64 bits.
bool integral(const std::string& word, std::int64_t& value) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    // from_chars accepts a minus sign but no plus sign.
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole word must be used up, so "12a" and "1.5" are refused, as is 9223372036854775808,
    // one above the largest signed 64-bit value.
    return error == std::errc() && end == last;
}

class AsciiParser {
public:
    AsciiParser(const char* text, std::size_t size) : tokens(text, size) {}

    // An ASCII file opens with a key; anything else is no FBX file.
    bool opensWithKey() {
        // Peeking leaves the key in place for parseTop. Text that cannot even be split into a
        // first token counts as a file without a key.
        try {
            return tokens.peek().kind == TokenKind::Key;
        } catch (const Failure&) {
            return false;
        }
    }

    void parseTop(std::vector<Record>& records) {
        while (tokens.peek().kind != TokenKind::End)
            records.push_back(parseRecord(1));
    }

private:
    [[noreturn]] void fail(const std::string& what, std::size_t line) { throw Failure{what, line}; }

    // Parses a key, its comma-separated values if there are any, and its children in braces if
    // there are any, calling itself for each child. The top level starts at depth 1.
    Record parseRecord(std::size_t depth) {
        // Each level of braces is one more call on the stack, so the limit keeps deeply nested
        // input from exhausting it.
        if (depth > MAX_RECORD_DEPTH)
            fail("records nested deeper than " + std::to_string(MAX_RECORD_DEPTH) + " levels", tokens.currentLine());
        Token key = tokens.take();
        if (key.kind != TokenKind::Key)
            fail("expected a key, found " + describe(key), key.line);
        Record record;
        record.name = std::move(key.text);
        // A key may have no values: a brace or another key can follow directly. After the first
        // value a comma must come before each further one, so in "K: 1 2" the 2 is taken for the
        // next record and fails there as no key.
        if (startsValue(tokens.peek().kind)) {
            record.properties.push_back(parseValue());
            while (tokens.peek().kind == TokenKind::Comma) {
                tokens.take();
                if (!startsValue(tokens.peek().kind))
                    fail("expected a value after ','", tokens.peek().line);
                record.properties.push_back(parseValue());
            }
        }
        if (tokens.peek().kind == TokenKind::Open) {
            // Kept so that a missing closing brace is reported where the block opened and not at
            // the end of the file.
            const std::size_t line = tokens.take().line;
            while (tokens.peek().kind != TokenKind::Close) {
                if (tokens.peek().kind == TokenKind::End)
                    fail("'{' is never closed", line);
                record.children.push_back(parseRecord(depth + 1));
            }
            tokens.take();
        }
        return record;
    }

    static bool startsValue(TokenKind kind) {
        return kind == TokenKind::String || kind == TokenKind::Word || kind == TokenKind::Star;
    }

    static std::string describe(const Token& t) {
        switch (t.kind) {
        case TokenKind::End: return "the end of the file";
        case TokenKind::Comma: return "','";
        case TokenKind::Open: return "'{'";
        case TokenKind::Close: return "'}'";
        case TokenKind::Star: return "'*'";
        default: return "'" + t.text + "'";
        }
    }

    // Integers are tried before doubles, because a double would accept them too: 7400 becomes 'L',
    // 7.5 becomes 'D' and a word that is no number becomes 'S'. Quoted text skips these tests, so
    // "12" in quotes stays text.
    Property parseValue() {
        Token t = tokens.take();
        Property p;
        if (t.kind == TokenKind::Star)
            return parseArray(t.line);
        if (t.kind == TokenKind::String) {
            p.type = 'S';
            p.text = std::move(t.text);
            return p;
        }
        if (integral(t.text, p.integer)) {
            p.type = 'L';
        } else if (common::cnumbers::parseDouble(t.text, p.number)) {
            p.type = 'D';
        } else {
            p.type = 'S';
            p.text = std::move(t.text);
        }
        return p;
    }

    // Called with the star already taken; the line passed in is the star's and is used for the
    // array's error messages.
    Property parseArray(std::size_t line) {
        Token countToken = tokens.take();
        std::int64_t count = 0;
        if (countToken.kind != TokenKind::Word || !integral(countToken.text, count) || count < 0)
            fail("array without a count", line);
        // Every value takes at least one character and a separator.
        if (static_cast<std::uint64_t>(count) > tokens.remaining() / 2 + 1)
            fail("array of " + std::to_string(count) + " values is longer than the file", line);
        if (tokens.take().kind != TokenKind::Open)
            fail("array without '{'", line);
        Token key = tokens.take();
        if (key.kind != TokenKind::Key || key.text != "a") {
            // An array of count 0 may leave out "a:" altogether and yields an empty integer array.
            if (key.kind == TokenKind::Close && count == 0) {
                Property empty;
                empty.type = 'l';
                return empty;
            }
            fail("array without 'a:'", line);
        }
        std::vector<std::string> words;
        words.reserve(static_cast<std::size_t>(count));
        bool floating = false;
        while (tokens.peek().kind == TokenKind::Word) {
            std::string word = tokens.take().text;
            // One value with a point, an exponent, or letters as in nan and inf makes the whole
            // array floating: "1,2.5" becomes the doubles 1 and 2.5. The type is known only after
            // the last value, so the words are kept as text until then.
            floating = floating || word.find_first_of(".eEnNiI") != std::string::npos;
            words.push_back(std::move(word));
            // A value without a comma behind it ends the list. A comma after the last value is
            // accepted, since the loop then stops at the closing brace.
            if (tokens.peek().kind != TokenKind::Comma)
                break;
            tokens.take();
        }
        if (tokens.take().kind != TokenKind::Close)
            fail("array is never closed", line);
        if (words.size() != static_cast<std::size_t>(count))
            fail("array declares " + std::to_string(count) + " values and holds " + std::to_string(words.size()), line);
        Property p;
        p.type = floating ? 'd' : 'l';
        for (const std::string& word : words) {
            if (floating) {
                double v = 0.0;
                if (!common::cnumbers::parseDouble(word, v))
                    fail("array value '" + word + "' is no number", line);
                p.numbers.push_back(v);
            } else {
                std::int64_t v = 0;
                // An integer beyond 64 bits fails here, whereas parseValue would go on to try a
                // single value as a double.
                if (!integral(word, v))
                    fail("array value '" + word + "' is no integer", line);
                p.integers.push_back(v);
            }
        }
        return p;
    }

    Tokenizer tokens;
};

// Looks the version up in the parsed records and gives 0 when the header, the version or its value
// is absent or outside 1 to 4294967295, the range that survives the cast.
std::uint32_t asciiVersion(const Document& document) {
    if (const Record* header = document.find("FBXHeaderExtension"))
        if (const Record* version = header->child("FBXVersion"))
            if (!version->properties.empty()) {
                const std::int64_t v = version->properties[0].asInteger();
                if (v > 0 && v <= 0xFFFFFFFF)
                    return static_cast<std::uint32_t>(v);
            }
    return 0;
}

} // namespace

// Parses into a local document and moves it to out at the end, so out is unchanged on failure;
// reason is set on failure alone.
bool readAsciiDocument(const std::uint8_t* data, std::size_t size, Document& out, std::string& reason) {
    Document document;
    try {
        AsciiParser parser(reinterpret_cast<const char*>(data), size);
        if (!parser.opensWithKey()) {
            reason = "not an FBX file";
            return false;
        }
        parser.parseTop(document.records);
    } catch (const Failure& f) {
        reason = "FBX: " + f.what + " on line " + std::to_string(f.line);
        return false;
    }
    document.version = asciiVersion(document);
    out = std::move(document);
    return true;
}

} // namespace fbx
