// Public text conversions: the library's own conversions delivered into caller buffers.

#include "mox/StringUtils.h"

#include "moxx/URIUtils.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/common/StringUtils.h"

namespace mox::StringUtils {

// The conversion yields a temporary string, which deliverString passes on to the caller's buffer.
// Both run inside the try, so a failure in either ends up in the status and does not leave as an
// exception.
char* toOSNarrowFromUTF16(const wchar_t* utf16String, char* result, std::size_t* resultSize, Status* status) {
    try {
        return util::deliverString(util::StringUtils::toOSNarrow(utf16String), result, resultSize, status);
    } catch (...) {
        util::translateException("mox::StringUtils::toOSNarrowFromUTF16", status);
        *resultSize = 0;
        return result;
    }
}

// The input is in the platform's narrow encoding. Text beyond ASCII may decode differently than in
// toUTF16FromUTF8, so the two cannot stand in for each other.
wchar_t* toUTF16FromOSNarrow(const char* osString, wchar_t* result, std::size_t* resultSize, Status* status) {
    try {
        return util::deliverString(util::StringUtils::toOSWide(osString), result, resultSize, status);
    } catch (...) {
        util::translateException("mox::StringUtils::toUTF16FromOSNarrow", status);
        return result;
    }
}

// Expects UTF-8 whatever narrow encoding the platform uses. On failure the caller gets its own
// buffer pointer back and has to look at the status.
wchar_t* toUTF16FromUTF8(const char* utf8String, wchar_t* result, std::size_t* resultSize, Status* status) {
    try {
        return util::deliverString(util::StringUtils::fromUTF8(utf8String), result, resultSize, status);
    } catch (...) {
        util::translateException("mox::StringUtils::toUTF16FromUTF8", status);
        return result;
    }
}

char* toUTF8FromUTF16(const wchar_t* utf16String, char* result, std::size_t* resultSize, Status* status) {
    try {
        return util::deliverString(util::StringUtils::toUTF8(utf16String), result, resultSize, status);
    } catch (...) {
        util::translateException("mox::StringUtils::toUTF8FromUTF16", status);
        return result;
    }
}

// Percent encoding writes a byte as three characters: the two UTF-8 bytes of é become %C3%A9, six
// characters. A result can thus need up to three times the input's length.
char* percentEncode(const char* utf8String, char* result, std::size_t* resultSize, Status* status) {
    try {
        // The input is read up to its terminating zero, so it must not be null.
        return util::deliverString(moxx::URIUtils::percentEncode(std::string(utf8String)), result, resultSize, status);
    } catch (...) {
        util::translateException("mox::StringUtils::percentEncode", status);
        return result;
    }
}

} // namespace mox::StringUtils
