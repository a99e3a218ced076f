#pragma once

#include "mox/API.h"
#include "mox/Log.h"
#include "mox/Status.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

class BoundingBox;
class Reports;
class URI;

// Builds one log message: construct as a temporary with a level and a format ("%1%"
// placeholders or printf-style directives), feed the values with operator%, and the end of the
// statement writes the message. Narrow texts are UTF-8.
class MOX_CORE_API LogFormatter {
public:
    explicit LogFormatter(mox::LogLevel level);
    LogFormatter(mox::LogLevel level, const std::string& format);
    LogFormatter(mox::LogLevel level, const std::wstring& format);
    // A non-empty prefix goes in front of the format, followed by ": ".
    LogFormatter(mox::LogLevel level, const std::string& format, const std::string& prefix);
    LogFormatter(mox::LogLevel level, const std::wstring& format, const std::string& prefix);
    LogFormatter(mox::LogLevel level, const std::wstring& format, const std::wstring& prefix);
    // A non-null prefix (even an empty one) goes in front of the format, followed by ": ".
    LogFormatter(mox::LogLevel level, const char* format, const char* prefix = nullptr);
    LogFormatter(mox::LogLevel level, const wchar_t* format, const wchar_t* prefix = nullptr);
    // The message is the exception's text (after text, when given).
    LogFormatter(mox::LogLevel level, const std::exception& e);
    LogFormatter(mox::LogLevel level, const std::string& text, const std::exception& e);

    LogFormatter(const LogFormatter&) = delete;
    LogFormatter& operator=(const LogFormatter&) = delete;
    virtual ~LogFormatter();

    LogFormatter& operator%(float v);
    LogFormatter& operator%(double v);
    LogFormatter& operator%(char v);
    LogFormatter& operator%(signed char v);
    LogFormatter& operator%(unsigned char v);
    LogFormatter& operator%(short v);
    LogFormatter& operator%(unsigned short v);
    LogFormatter& operator%(int v);
    LogFormatter& operator%(unsigned int v);
    LogFormatter& operator%(long v);
    LogFormatter& operator%(unsigned long v);
    LogFormatter& operator%(long long v);
    LogFormatter& operator%(unsigned long long v);
    LogFormatter& operator%(const mox::Status& v);
    LogFormatter& operator%(const mox::LogLevel& v);
    LogFormatter& operator%(const char* v);
    LogFormatter& operator%(const std::string& v);
    LogFormatter& operator%(const wchar_t* v);
    LogFormatter& operator%(const std::wstring& v);
    LogFormatter& operator%(const std::vector<std::string>& v);
    LogFormatter& operator%(const std::vector<std::wstring>& v);
    LogFormatter& operator%(const std::vector<double>& v);
    // The URI's text; "(invalid url pointer)" for null, "(invalid url content)" when invalid.
    LogFormatter& operator%(const std::shared_ptr<URI>& v);
    // The box and report texts of the debug dumps (moxx::DebugUtils).
    LogFormatter& operator%(const BoundingBox& v);
    LogFormatter& operator%(const std::shared_ptr<Reports>& v);

    // Feeds "array(n) [v1, v2, ...]".
    LogFormatter& log(const std::uint32_t* values, std::uint32_t count);

    class LogFormatterImpl;

protected:
    // The formatted text; throws while placeholders are still unfed.
    std::wstring getMessage() const;

private:
    LogFormatterImpl* impl = nullptr;
};

// A formatter whose level is fixed by its type: LogError("x %1%") % y;
template <int Unused, mox::LogLevel Level, class Base = LogFormatter> class LogFwd : public Base {
public:
    explicit LogFwd(const char* format) : Base(Level, format, nullptr) {}
    ~LogFwd() override = default;

    template <typename T> LogFwd& operator%(const T& value) {
        Base::operator%(value);
        return *this;
    }
};

using LogTrace = LogFwd<1, mox::LOG_TRACE>;
using LogDebug = LogFwd<1, mox::LOG_DEBUG>;
using LogInfo = LogFwd<1, mox::LOG_INFO>;
using LogWarning = LogFwd<1, mox::LOG_WARNING>;
using LogError = LogFwd<1, mox::LOG_ERROR>;
using LogFatal = LogFwd<1, mox::LOG_FATAL>;

} // namespace moxx
