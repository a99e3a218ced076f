#include "collada/DocumentEncodingConversion.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <limits>
#include <string_view>

namespace collada {

namespace {

using namespace std::literals;

const std::string_view UTF8_MARK = "\xEF\xBB\xBF";
// The parser's name for EBCDIC read only to find the declaration, and its code page without one.
const char* const EBCDIC_PROBE = "IBM037";
// The parser looks this far into an EBCDIC document for its declaration.
const std::size_t EBCDIC_PROBE_BYTES = 200;
// Room while converting for the declared name that the rewrite to "UTF-8" takes out again.
const std::size_t DECLARATION_SLACK = 1024;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool hasNumberAfter(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size())
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// UTF-8, ASCII, the ISO 8859 parts and the Windows code pages 1250 to 1258 keep every ASCII byte
// as the character it stands for, without shift states.
bool keepsAscii(const std::string& encoding) {
    const std::string name = upper(encoding);
    for (const std::string_view same : {"UTF-8", "UTF8", "US-ASCII", "ASCII", "LATIN1", "ISO-LATIN-1"})
        if (name == same)
            return true;
    return hasNumberAfter(name, "ISO-8859-") || hasNumberAfter(name, "ISO8859-") ||
           (name.size() == 12 && hasNumberAfter(name, "WINDOWS-125"));
}

// An XML encoding name; anything else (iconv's "//" suffixes among it) is not handed to iconv.
bool isEncodingName(std::string_view name) {
    return !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) != 0 &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-'; });
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

struct Span {
    std::size_t at;
    std::size_t size;
};

// Where the value of the declaration's encoding lies. The parser reads it raw, after a blank or
// right after the version's quote, which it reports but reads on from.
std::optional<Span> declaredEncoding(std::string_view text) {
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 || !isBlank(text[5]))
        return std::nullopt;
    const std::string_view declaration = text.substr(0, text.find("?>"));
    for (std::size_t at = declaration.find("encoding", 5); at != std::string_view::npos;
         at = declaration.find("encoding", at + 1)) {
        if (!isBlank(declaration[at - 1]) && declaration[at - 1] != '"' && declaration[at - 1] != '\'')
            continue;
        std::size_t k = at + 8;
        while (k < declaration.size() && isBlank(declaration[k]))
            ++k;
        if (k >= declaration.size() || declaration[k] != '=')
            continue;
        ++k;
        while (k < declaration.size() && isBlank(declaration[k]))
            ++k;
        if (k >= declaration.size() || (declaration[k] != '"' && declaration[k] != '\''))
            continue;
        const std::size_t close = declaration.find(declaration[k], k + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return Span{k + 1, close - k - 1};
    }
    return std::nullopt;
}

// How the parser reads the first bytes: UTF-16 or UTF-32 from a byte order mark or from the zero
// bytes around the first '<', EBCDIC from "<?xm" in it, ASCII markup otherwise. Zero bytes in any
// other pattern cannot be told.
struct ByteForm {
    std::string encoding; // empty: ASCII markup
    std::size_t markBytes = 0;
    bool told = true;
};

ByteForm byteForm(std::string_view text) {
    const auto starts = [text](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
    if (starts("\x00\x00\xFE\xFF"sv))
        return {"UTF-32BE", 4};
    if (starts("\xFF\xFE\x00\x00"sv))
        return {"UTF-32LE", 4};
    if (starts("\xFE\xFF"sv))
        return {"UTF-16BE", 2};
    if (starts("\xFF\xFE"sv))
        return {"UTF-16LE", 2};
    const std::string_view start = text.substr(0, 4);
    if (start == "\x00\x00\x00<"sv)
        return {"UTF-32BE", 0};
    if (start == "<\x00\x00\x00"sv)
        return {"UTF-32LE", 0};
    if (start.size() == 4 && start[0] == '\0' && start[1] == '<' && start[2] == '\0' && start[3] != '\0')
        return {"UTF-16BE", 0};
    if (start.size() == 4 && start[0] == '<' && start[1] == '\0' && start[2] != '\0' && start[3] == '\0')
        return {"UTF-16LE", 0};
    if (start == "\x4C\x6F\xA7\x94")
        return {EBCDIC_PROBE, 0};
    if (start.find('\0') != std::string_view::npos)
        return {"", 0, false};
    return {};
}

class Converter {
public:
    explicit Converter(const std::string& from) : handle(iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (opened())
            iconv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool opened() const { return handle != reinterpret_cast<iconv_t>(-1); }

    // Appends text as UTF-8 to out while out stays within maxBytes; false on an invalid or cut
    // sequence (its offset in invalidAt) or on passing maxBytes (invalidAt left as it was).
    bool convert(std::string_view text, std::size_t maxBytes, std::string& out, std::size_t& invalidAt) {
        const std::size_t CHUNK = std::size_t(1) << 16;
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        bool flushing = false;
        while (true) {
            const std::size_t used = out.size();
            out.resize(used + CHUNK);
            char* to = out.data() + used;
            std::size_t toLeft = CHUNK;
            // The last call without input writes out what a stateful encoding still holds.
            const std::size_t result =
                flushing ? iconv(handle, nullptr, nullptr, &to, &toLeft) : iconv(handle, &in, &inLeft, &to, &toLeft);
            const int error = errno;
            out.resize(used + CHUNK - toLeft);
            if (out.size() > maxBytes)
                return false;
            if (result != static_cast<std::size_t>(-1)) {
                if (flushing)
                    return true;
                flushing = true;
            } else if (error != E2BIG) {
                invalidAt = static_cast<std::size_t>(in - text.data());
                return false;
            }
        }
    }

private:
    iconv_t handle;
};

// The code page an EBCDIC document declares, read as the parser does through its basic one.
std::string ebcdicEncoding(std::string_view text) {
    Converter probe(EBCDIC_PROBE);
    std::string start;
    std::size_t ignored = 0;
    if (probe.opened())
        probe.convert(text.substr(0, EBCDIC_PROBE_BYTES), EBCDIC_PROBE_BYTES * 4, start, ignored);
    const std::optional<Span> declared = declaredEncoding(start);
    return declared ? start.substr(declared->at, declared->size) : std::string(EBCDIC_PROBE);
}

const char* const UNTOLD = "the document's encoding cannot be told from its first bytes";

} // namespace

std::optional<std::string> convertToUtf8(std::string& document, std::size_t maxBytes) {
    std::string_view text(document);
    const bool utf8Mark = text.substr(0, 3) == UTF8_MARK;
    if (utf8Mark)
        text.remove_prefix(3);
    const ByteForm form = byteForm(text);
    if (!form.told || (utf8Mark && !form.encoding.empty()))
        return std::string(UNTOLD);
    std::string from = form.encoding;
    if (from == EBCDIC_PROBE)
        from = ebcdicEncoding(text);
    const bool fromDeclaration = from.empty();
    if (fromDeclaration) {
        const std::optional<Span> declared = declaredEncoding(text);
        if (!declared)
            return std::nullopt;
        from = std::string(text.substr(declared->at, declared->size));
        if (keepsAscii(from))
            return std::nullopt;
    }
    const std::string unknown = "the document's encoding '" + from + "' is not one the decoder can convert";
    if (!isEncodingName(from))
        return unknown;
    Converter converter(from);
    if (!converter.opened())
        return unknown;
    const std::string tooLarge =
        "the document converted to UTF-8 passes the limit of " + std::to_string(maxBytes) + " bytes";
    text.remove_prefix(form.markBytes);
    std::string converted;
    std::size_t invalidAt = text.size() + 1;
    const std::size_t roomBytes = std::min(maxBytes, std::numeric_limits<std::size_t>::max() - DECLARATION_SLACK);
    if (!converter.convert(text, roomBytes + DECLARATION_SLACK, converted, invalidAt)) {
        if (invalidAt > text.size())
            return tooLarge;
        return "the document is not valid " + from + " at byte " +
               std::to_string(invalidAt + form.markBytes + (utf8Mark ? 3 : 0));
    }
    if (std::string_view(converted).substr(0, 3) == UTF8_MARK)
        converted.erase(0, 3);
    // A declaration read in ASCII must read the same once converted.
    if (fromDeclaration && converted.compare(0, 6, text.substr(0, 6)) != 0)
        return "the document's declaration does not read the same in its encoding '" + from + "'";
    if (const std::optional<Span> declared = declaredEncoding(converted))
        converted.replace(declared->at, declared->size, "UTF-8");
    if (converted.size() > maxBytes)
        return tooLarge;
    // Converted text that the parser would still read in another encoding (zero bytes from
    // U+0000 at its start) is not converted again.
    if (!byteForm(converted).encoding.empty() || !byteForm(converted).told)
        return std::string(UNTOLD);
    document = std::move(converted);
    return std::nullopt;
}

} // namespace collada
