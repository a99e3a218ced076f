/*
 * Each message method formats one line and sends it to the stream its kind belongs to. A handle of
 * 0 means the stream is not open, and the methods test for it, mostly before they spend time on
 * formatting. Lines normally go through writeLine to the output's writeString, which encodes them,
 * while lumoError sends ready bytes through write. The rule blocks are opened by openBlock and
 * given back by releaseBlock; the generate error log is opened in the constructor.
 */
#include "api/callbacks/DefaultLumoHandler.h"

#include "moxx/StatusException.h"
#include "util/common/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// printf-style formatting into a wide string of any length. glibc's wide formats take "%ls"
// for wide strings and "%zu" for size_t.
std::wstring formatWide(const wchar_t* format, ...) {
    // A result that does not fit comes back as a negative number, so the buffer doubles until it
    // does: a line of 600 characters takes 256, 512, then 1024. The argument list is started anew
    // in each round because vswprintf uses it up.
    std::vector<wchar_t> buffer(256);
    for (;;) {
        std::va_list args;
        va_start(args, format);
        const int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0 && static_cast<std::size_t>(n) < buffer.size())
            return std::wstring(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2); // vswprintf does not say how much it needs
    }
}

// Formats twice: the first pass, without a buffer, only measures, and the second writes. Each pass
// consumes its argument list, hence the copy. The attribute lets the compiler check the arguments
// against the format.
__attribute__((format(printf, 1, 2))) std::string formatNarrow(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    // The extra 1 is for the terminator, which lands on the one the string already keeps behind
    // its last character.
    std::vsnprintf(out.data(), out.size() + 1, format, again);
    va_end(again);
    return out;
}

// "%ls" must not be given a null pointer, so optional texts pass through here before they are
// formatted.
const wchar_t* orNull(const wchar_t* text) {
    return text != nullptr ? text : L"(null)";
}

const wchar_t* boolText(bool value) {
    return value ? L"true" : L"false";
}

// count is the number of elements over all rows. With isIndex 3, shapeID 12, key h, count 6 and
// rows 2 the line starts "  3    12 'h' (2x3) [". The test for rows <= 1 also keeps the division
// away from zero.
std::wstring arrayHeader(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, std::size_t count,
                         std::size_t rows) {
    if (rows <= 1)
        return formatWide(L"%3zu %5d '%ls' (%zu) [", isIndex, shapeID, orNull(key), count);
    return formatWide(L"%3zu %5d '%ls' (%zux%zu) [", isIndex, shapeID, orNull(key), rows, count / rows);
}

// Elements joined by "," without blanks; null values give no elements.
template <typename T, typename Render>
std::wstring arrayLine(std::wstring line, const T* values, std::size_t count, Render render, const wchar_t* closing) {
    if (values != nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            if (i != 0)
                line += L',';
            line += render(values[i]);
        }
    }
    // closing brings the bracket, the tag and the line feed, so null values with a count of 3
    // still give a complete line that reads "(3) []" and then the tag.
    return line + closing;
}

} // namespace

// Keeps out as a borrowed pointer and never deletes it. With an error log name, out->open is
// called from here, so out must already be able to open streams. The encoding is kept for the
// blocks opened later.
DefaultLumoHandler::DefaultLumoHandler(mox::SimpleOutputCallbacks* out,
                                       mox::SimpleOutputCallbacks::StringEncoding encoding, const wchar_t* errorLogName)
    : out(out), encoding(encoding) {
    if (errorLogName == nullptr || *errorLogName == L'\0')
        return;
    mox::Status status = mox::STATUS_OK;
    generateErrorLog = out->open(L"(none)", mox::CT_UNDEFINED, errorLogName, encoding,
                                 mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    if (status != mox::STATUS_OK) {
        generateErrorLog = 0;
        throw moxx::StatusException(status, "Failed to open a generate error log file/block at " +
                                                util::StringUtils::toOSNarrow(errorLogName));
    }
}

// Returns a reference so that openBlock and releaseBlock can change the field itself.
std::uint64_t& DefaultLumoHandler::handleOf(Block block) {
    switch (block) {
    case Block::Error: return errorBlock;
    case Block::Print: return printBlock;
    default: return reportBlock;
    }
}

mox::Status DefaultLumoHandler::openBlock(Block block, const wchar_t* name) {
    std::uint64_t& handle = handleOf(block);
    if (handle != 0)
        return mox::STATUS_OK;
    // Starts out with the values for the report block; the branches below replace them for the
    // other two.
    const wchar_t* encoderId = L"com.vorn.mox.core.LumoReportEncoder";
    mox::ContentType type = mox::CT_LUMOREPORT;
    if (block == Block::Error) {
        encoderId = L"com.vorn.mox.core.LumoErrorEncoder";
        type = mox::CT_LUMOERROR;
    } else if (block == Block::Print) {
        encoderId = L"com.vorn.mox.core.LumoPrintEncoder";
        type = mox::CT_LUMOPRINT;
    }
    mox::Status status = mox::STATUS_OK;
    const std::uint64_t opened =
        out->open(encoderId, type, name, encoding, mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    // A failed open leaves the handle at 0, so messages for the block go on being dropped and a
    // later call may try again.
    if (status == mox::STATUS_OK)
        handle = opened;
    return status;
}

// The caller takes over the handle and has to close it, since this object forgets it here.
// openBlock can then open the block anew.
std::uint64_t DefaultLumoHandler::releaseBlock(Block block) {
    std::uint64_t& handle = handleOf(block);
    const std::uint64_t released = handle;
    handle = 0;
    return released;
}

// Adds no line feed; the callers put it into their format. The check for 0 matters to assetError,
// which does not test its block itself.
mox::Status DefaultLumoHandler::writeLine(std::uint64_t handle, const std::wstring& line) {
    if (handle == 0)
        return mox::STATUS_OK;
    return out->writeString(handle, line.c_str());
}

// Returns the result of the write, not the status passed in, which only appears in the text.
mox::Status DefaultLumoHandler::generateError(std::size_t isIndex, mox::Status status, const wchar_t* message) {
    if (generateErrorLog == 0)
        return mox::STATUS_OK;
    return writeLine(generateErrorLog, formatWide(L"error at shape %zu (status %d): %ls\n", isIndex,
                                                  static_cast<int>(status), orNull(message)));
}

mox::Status DefaultLumoHandler::assetError(std::size_t isIndex, mox::LumoErrorLevel level, const wchar_t* key,
                                           const wchar_t* uri, const wchar_t* message) {
    const wchar_t* prefix = L"";
    switch (level) {
    // Both prefixes are padded to 13 characters so that the columns after them line up.
    case mox::LUMO_ERROR: prefix = L"AssetError   "; break;
    case mox::LUMO_WARNING: prefix = L"AssetWarning "; break;
    // Leaves before the handle is looked at, so info gives this status even when no error block is
    // open.
    case mox::LUMO_INFO: return mox::STATUS_UNSPECIFIED_ERROR; // info is not written, and reported as 1
    // An unknown level is still written, with an empty prefix.
    default: break;
    }
    return writeLine(errorBlock, formatWide(L"%ls %3zu '%ls' '%ls' '%ls'\n", prefix, isIndex, orNull(key), orNull(uri),
                                            orNull(message)));
}

mox::Status DefaultLumoHandler::lumoError(std::size_t isIndex, std::int32_t shapeID, mox::LumoErrorLevel level,
                                          std::int32_t methodId, std::int32_t pc, const wchar_t* message) {
    if (errorBlock == 0)
        return mox::STATUS_OK;
    const char* prefix = "";
    switch (level) {
    case mox::LUMO_ERROR: prefix = "LumoError   "; break;
    case mox::LUMO_WARNING: prefix = "LumoWarning "; break;
    case mox::LUMO_INFO: prefix = "LumoInfo    "; break;
    default: break;
    }
    // 8-bit text: each wide unit becomes its low byte, and the bytes go out unconverted, also
    // into a UTF-16 block.
    const std::string text = util::StringUtils::toASCII(orNull(message));
    // The cast is needed for "%x" and prints a negative pc as its two's complement, so -1 appears
    // as 0xffffffff.
    const std::string line = formatNarrow("%s %3zu %5d %4d 0x%8x %s\n", prefix, isIndex, shapeID, methodId,
                                          static_cast<unsigned int>(pc), text.c_str());
    // write takes the length, so no terminator goes out. The text also skips the line-end
    // conversion of writeString and ends in a bare line feed.
    return out->write(errorBlock, reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

// Passes the text on as it is: no index, no shape number and no added line feed. Null text is
// dropped without an error.
mox::Status DefaultLumoHandler::lumoPrint(std::size_t, std::int32_t, const wchar_t* text) {
    if (printBlock == 0 || text == nullptr)
        return mox::STATUS_OK;
    return out->writeString(printBlock, text);
}

mox::Status DefaultLumoHandler::lumoReportBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                               bool value) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    return writeLine(reportBlock, formatWide(L"%3zu %5d '%ls' %ls\n", isIndex, shapeID, orNull(key), boolText(value)));
}

mox::Status DefaultLumoHandler::lumoReportFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                double value) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    // "%g" keeps six significant digits, so 0.1234567 is written as 0.123457. evalFloat is the one
    // that writes values in full.
    return writeLine(reportBlock, formatWide(L"%3zu %5d '%ls' %g\n", isIndex, shapeID, orNull(key), value));
}

mox::Status DefaultLumoHandler::lumoReportString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                 const wchar_t* value) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    return writeLine(reportBlock, formatWide(L"%3zu %5d '%ls' '%ls'\n", isIndex, shapeID, orNull(key), orNull(value)));
}

// The eval methods share the report block with the lumoReport methods; the tag at the end of the
// line tells them apart.
mox::Status DefaultLumoHandler::evalBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    return writeLine(reportBlock,
                     formatWide(L"%3zu %5d '%ls' %ls [evalBool]\n", isIndex, shapeID, orNull(key), boolText(value)));
}

mox::Status DefaultLumoHandler::evalFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    // Twenty significant digits are more than the 17 needed to read back the same double; 0.1
    // comes out as 0.10000000000000000555.
    return writeLine(reportBlock,
                     formatWide(L"%3zu %5d '%ls' %.20g  [evalFloat]\n", isIndex, shapeID, orNull(key), value));
}

mox::Status DefaultLumoHandler::evalString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                           const wchar_t* value) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    return writeLine(reportBlock,
                     formatWide(L"%3zu %5d '%ls' '%ls' [evalString]\n", isIndex, shapeID, orNull(key), orNull(value)));
}

mox::Status DefaultLumoHandler::evalBoolArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                              const bool* values, std::size_t count, std::size_t rows) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    // Read as bytes: a stored bool may hold any non-zero byte for true.
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    // Stored bytes 0, 1 and 2 give false,true,true. A null array stays null through the cast, and
    // arrayLine then writes no elements.
    return writeLine(reportBlock,
                     arrayLine(
                         arrayHeader(isIndex, shapeID, key, count, rows), bytes, count,
                         [](unsigned char v) { return std::wstring(boolText(v != 0)); }, L"] [evalBoolArray]\n"));
}

mox::Status DefaultLumoHandler::evalFloatArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                               const double* values, std::size_t count, std::size_t rows) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    // Rows are not separated in the list: 1 to 4 in two rows give "(2x2) [1,2,3,4]".
    return writeLine(reportBlock, arrayLine(
                                      arrayHeader(isIndex, shapeID, key, count, rows), values, count,
                                      [](double v) { return formatWide(L"%.20g", v); }, L"] [evalFloatArray]\n"));
}

mox::Status DefaultLumoHandler::evalStringArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                                const wchar_t* const* values, std::size_t count, std::size_t rows) {
    if (reportBlock == 0)
        return mox::STATUS_OK;
    // Elements carry no quotes, unlike the value in evalString; "a" followed by null gives
    // [a,(null)].
    return writeLine(reportBlock,
                     arrayLine(
                         arrayHeader(isIndex, shapeID, key, count, rows), values, count,
                         [](const wchar_t* v) { return std::wstring(orNull(v)); }, L"] [evalStringArray]\n"));
}
