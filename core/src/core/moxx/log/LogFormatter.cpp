/*
 * Builds one log message from a format string and values fed with the % operator, and logs it when
 * the formatter is destroyed. Constructors bring narrow or wide text and an optional prefix to one
 * wide format; the operators turn their value into something that format can print. Feeding more
 * values than there are placeholders throws at the operator, while missing ones are tolerated only
 * in the final output.
 */
#include "moxx/LogFormatter.h"

#include "core/moxx/log/LogImpl.h"
#include "moxx/DebugUtils.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

#include <boost/format.hpp>

#include <sstream>
#include <stdexcept>

namespace moxx {

class LogFormatter::LogFormatterImpl {
public:
    // The format text is parsed here, so a malformed one throws from the constructor and nothing
    // gets logged.
    LogFormatterImpl(mox::LogLevel level, const std::wstring& formatText) : level(level), format(formatText) {
        format.exceptions(boost::io::all_error_bits);
    }

    // Writes the message; unfed placeholders render empty, and nothing may leave a destructor.
    virtual ~LogFormatterImpl() {
        try {
            // The xor clears the one bit for missing arguments, as all_error_bits contains it. A
            // format "%1% of %2%" fed only 3 is logged as "3 of ".
            format.exceptions(boost::io::all_error_bits ^ boost::io::too_few_args_bit);
            LogImpl::log(format.str(), level);
        } catch (...) {
        }
    }

    mox::LogLevel level;
    boost::wformat format;
};

namespace {

std::wstring wide(const std::string& s) {
    return util::StringUtils::toOSWide(s);
}

// Puts a whole vector into one placeholder, with its size in front: 1.5 and 2 give "(2) [ 1.5, 2
// ]", an empty vector gives "(0) [ ]". The render callback writes one item and must not add
// separators.
template <typename Item, typename Render> std::wstring vectorText(const std::vector<Item>& items, Render render) {
    std::wostringstream out;
    out << L"(" << items.size() << L") ";
    if (items.empty()) {
        out << L"[ ]";
        return out.str();
    }
    out << L"[ ";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0)
            out << L", ";
        render(out, items[i]);
    }
    out << L" ]";
    return out.str();
}

std::wstring joined(const std::wstring& prefix, const std::wstring& format) {
    return prefix + L": " + format;
}

// Checked before the text is used, because building a string from a null pointer is undefined.
const char* requireFormat(const char* format) {
    if (format == nullptr)
        throw std::invalid_argument("log format must not be null");
    return format;
}

const wchar_t* requireFormat(const wchar_t* format) {
    if (format == nullptr)
        throw std::invalid_argument("log format must not be null");
    return format;
}

} // namespace

// The single placeholder lets finished text be fed as an argument, so percent signs in it are
// printed and not parsed.
LogFormatter::LogFormatter(mox::LogLevel level) : impl(new LogFormatterImpl(level, L"%1%")) {}

LogFormatter::LogFormatter(mox::LogLevel level, const std::string& format)
    : impl(new LogFormatterImpl(level, wide(format))) {}

LogFormatter::LogFormatter(mox::LogLevel level, const std::wstring& format)
    : impl(new LogFormatterImpl(level, format)) {}

// The prefix becomes part of the format string and is parsed with it, so a placeholder in the
// prefix takes a value too. An empty prefix adds no colon.
LogFormatter::LogFormatter(mox::LogLevel level, const std::string& format, const std::string& prefix)
    : impl(new LogFormatterImpl(level, wide(prefix.empty() ? format : prefix + ": " + format))) {}

LogFormatter::LogFormatter(mox::LogLevel level, const std::wstring& format, const std::string& prefix)
    : impl(new LogFormatterImpl(level, prefix.empty() ? format : joined(wide(prefix), format))) {}

LogFormatter::LogFormatter(mox::LogLevel level, const std::wstring& format, const std::wstring& prefix)
    : impl(new LogFormatterImpl(level, prefix.empty() ? format : joined(prefix, format))) {}

// Here null, not emptiness, means no prefix: an empty string still puts ": " before the format.
LogFormatter::LogFormatter(mox::LogLevel level, const char* format, const char* prefix)
    : impl(new LogFormatterImpl(level, prefix != nullptr ? wide(std::string(prefix) + ": " + requireFormat(format))
                                                         : wide(requireFormat(format)))) {}

LogFormatter::LogFormatter(mox::LogLevel level, const wchar_t* format, const wchar_t* prefix)
    : impl(new LogFormatterImpl(level, prefix != nullptr ? joined(prefix, requireFormat(format))
                                                         : std::wstring(requireFormat(format)))) {}

// The delegated constructor has finished when the body runs, so the object counts as constructed
// and its destructor frees impl even if the conversion throws.
LogFormatter::LogFormatter(mox::LogLevel level, const std::exception& e) : LogFormatter(level) {
    impl->format % wide(e.what());
}

// Text and exception message are joined without a separator; the caller supplies one at the end of
// text.
LogFormatter::LogFormatter(mox::LogLevel level, const std::string& text, const std::exception& e)
    : LogFormatter(level) {
    impl->format % wide(text + e.what());
}

// Deleting impl is what sends the message. For a temporary that is the end of the full expression,
// after the last value has been fed.
LogFormatter::~LogFormatter() {
    delete impl;
}

// Unlike the final output this throws while a placeholder is still unfed. Once the text has been
// made, Boost.Format starts over at the next value fed, dropping the earlier ones.
std::wstring LogFormatter::getMessage() const {
    return impl->format.str();
}

LogFormatter& LogFormatter::operator%(float v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(double v) {
    impl->format % v;
    return *this;
}
// Character types are logged as numbers, so 'A' appears as 65; text has to come as a string.
LogFormatter& LogFormatter::operator%(char v) {
    impl->format % static_cast<int>(v);
    return *this;
}
LogFormatter& LogFormatter::operator%(signed char v) {
    impl->format % static_cast<int>(v);
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned char v) {
    impl->format % static_cast<unsigned int>(v);
    return *this;
}
LogFormatter& LogFormatter::operator%(short v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned short v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(int v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned int v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(long v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned long v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(long long v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(unsigned long long v) {
    impl->format % v;
    return *this;
}
// Status and level values appear as their numbers, not as names.
LogFormatter& LogFormatter::operator%(const mox::Status& v) {
    impl->format % static_cast<std::int32_t>(v);
    return *this;
}
LogFormatter& LogFormatter::operator%(const mox::LogLevel& v) {
    impl->format % static_cast<std::int32_t>(v);
    return *this;
}
// Null is replaced before conversion, so a null pointer still fills its placeholder and later
// values keep their positions.
LogFormatter& LogFormatter::operator%(const char* v) {
    impl->format % (v == nullptr ? std::wstring(L"(null)") : wide(v));
    return *this;
}
LogFormatter& LogFormatter::operator%(const std::string& v) {
    impl->format % wide(v);
    return *this;
}
LogFormatter& LogFormatter::operator%(const wchar_t* v) {
    impl->format % (v == nullptr ? std::wstring(L"(null)") : std::wstring(v));
    return *this;
}
LogFormatter& LogFormatter::operator%(const std::wstring& v) {
    impl->format % v;
    return *this;
}
LogFormatter& LogFormatter::operator%(const std::vector<std::string>& v) {
    impl->format % vectorText(v, [](std::wostringstream& out, const std::string& s) { out << wide(s); });
    return *this;
}
LogFormatter& LogFormatter::operator%(const std::vector<std::wstring>& v) {
    impl->format % vectorText(v, [](std::wostringstream& out, const std::wstring& s) { out << s; });
    return *this;
}
// Uses the stream's default precision of six significant digits: 0.1234567 appears as 0.123457.
LogFormatter& LogFormatter::operator%(const std::vector<double>& v) {
    impl->format % vectorText(v, [](std::wostringstream& out, double d) { out << d; });
    return *this;
}

// A null pointer and an invalid URI each get a text of their own, so the log tells the two cases
// apart. The null test comes first because the second one dereferences the pointer.
LogFormatter& LogFormatter::operator%(const std::shared_ptr<URI>& v) {
    if (!v)
        impl->format % std::wstring(L"(invalid url pointer)");
    else if (!v->isValid())
        impl->format % std::wstring(L"(invalid url content)");
    else
        impl->format % v->getWideString();
    return *this;
}

// Rendered into a local stream first, so the whole box takes up a single placeholder.
LogFormatter& LogFormatter::operator%(const BoundingBox& v) {
    std::wostringstream text;
    DebugUtils::operator<<(text, v);
    impl->format % text.str();
    return *this;
}

LogFormatter& LogFormatter::operator%(const std::shared_ptr<Reports>& v) {
    std::wostringstream text;
    DebugUtils::operator<<(text, v);
    impl->format % text.str();
    return *this;
}

// Feeds the array as one argument: 4 and 7 give "array(2) [4, 7]". The pointer is read only when
// count is above zero, and must then cover count values.
LogFormatter& LogFormatter::log(const std::uint32_t* values, std::uint32_t count) {
    std::wostringstream out;
    out << L"array(" << count << L") [";
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i != 0)
            out << L", ";
        out << values[i];
    }
    out << L"]";
    impl->format % out.str();
    return *this;
}

} // namespace moxx
