/*
 * Turns the bytes of a stream into cleaned wide text. readTextStream drains the stream into a byte
 * vector, decodeText picks a decoder by the leading byte-order mark, and both decoders deliver
 * 32-bit code points. One final pass then replaces or drops characters, so UTF-8 and UTF-16 input
 * end under the same cleaning rules. The calls share no state, and failures leave as exceptions.
 */
#include "resources/TextStream.h"

#include "moxx/StatusException.h"

#include <boost/locale/encoding_utf.hpp>

namespace resources {

namespace {

bool isHighSurrogate(std::uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

bool isReplacedControl(std::uint32_t c) {
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// Appends the code points with the replacements of decoded text.
void appendCleaned(std::wstring& out, const std::vector<std::uint32_t>& codePoints) {
    out.reserve(codePoints.size());
    for (std::size_t i = 0; i < codePoints.size(); ++i) {
        const std::uint32_t c = codePoints[i];
        if (c > 0xFFFF || isHighSurrogate(c) || isLowSurrogate(c) || isReplacedControl(c)) {
            out.push_back(L'?');
        } else if (c == 0x0D) {
            // A CR writes a line feed only when no LF follows, because that LF is copied on its
            // own turn: CR LF gives one line feed, CR CR LF gives two.
            if (i + 1 >= codePoints.size() || codePoints[i + 1] != 0x0A)
                out.push_back(L'\n');
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
}

// UTF-16 units to code points: a high surrogate directly followed by a low one is one code
// point; any other surrogate stays as it is (and becomes "?").
std::vector<std::uint32_t> combineUTF16(const std::vector<std::uint16_t>& units) {
    std::vector<std::uint32_t> out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        if (isHighSurrogate(u) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Joined here,
            // the pair later becomes one "?" instead of two.
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

std::vector<std::uint16_t> readUTF16(const std::vector<std::uint8_t>& bytes, bool bigEndian) {
    std::vector<std::uint16_t> units;
    // Needs at least two bytes, or the unsigned subtraction wraps; decodeText calls this only
    // after matching a two-byte mark. The mark counts as one unit: 7 bytes give 7 / 2 - 1 = 2
    // units.
    const std::size_t count = bytes.size() / 2 - 1;
    units.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t a = bytes[2 + 2 * i];
        const std::uint8_t b = bytes[3 + 2 * i];
        units.push_back(static_cast<std::uint16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return units;
}

std::vector<std::uint32_t> decodeUTF8(const std::uint8_t* begin, const std::uint8_t* end) {
    const auto* first = reinterpret_cast<const char*>(begin);
    const auto* last = reinterpret_cast<const char*>(end);
    const std::u32string text = boost::locale::conv::utf_to_utf<char32_t>(first, last, boost::locale::conv::stop);
    return std::vector<std::uint32_t>(text.begin(), text.end());
}

} // namespace

std::vector<std::uint8_t> readStreamBytes(std::istream& stream) {
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    while (stream.good()) {
        stream.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + stream.gcount());
    }
    // A short last read sets the fail bit together with the eof bit, so failure alone is no error
    // here; ending without eof is.
    if (stream.bad() || !stream.eof())
        throw moxx::StatusException(mox::STATUS_FILE_READ_FAILED);
    return bytes;
}

std::wstring decodeText(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint32_t> codePoints;
    const std::size_t n = bytes.size();
    // The mark is skipped because U+FEFF would otherwise pass the cleaning and stay in the text.
    // Empty input reaches the last branch and gives an empty text.
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        codePoints = decodeUTF8(bytes.data() + 3, bytes.data() + n);
    else if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        codePoints = combineUTF16(readUTF16(bytes, false));
    else if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        codePoints = combineUTF16(readUTF16(bytes, true));
    else
        codePoints = decodeUTF8(bytes.data(), bytes.data() + n);
    std::wstring text;
    appendCleaned(text, codePoints);
    return text;
}

std::shared_ptr<std::wstring> readTextStream(std::istream& stream) {
    return std::make_shared<std::wstring>(decodeText(readStreamBytes(stream)));
}

} // namespace resources
