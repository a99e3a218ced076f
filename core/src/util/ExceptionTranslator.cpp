#include "util/ExceptionTranslator.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"

#include <cstdio>
#include <exception>
#include <new>

namespace util {

namespace {

std::string printfText(const char* format, const char* a, const char* b = nullptr) {
    const int n = std::snprintf(nullptr, 0, format, a, b);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::snprintf(out.data(), out.size() + 1, format, a, b);
    return out;
}

// Logs the failure text and hands it to the caller; failures here are swallowed.
void reportFailure(const std::string& text, std::wstring* message) noexcept {
    try {
        const std::wstring wide = StringUtils::toOSWide(text);
        moxx::LogError("%1%") % wide;
        if (message != nullptr)
            *message = wide;
    } catch (...) {
    }
}

std::string caughtText(const char* functionName, const char* what) {
    return printfText("%s failed, exception caught: '%s'", functionName, what);
}

} // namespace

mox::Status translateException(const char* functionName, mox::Status* status, std::wstring* message) {
    mox::Status result = mox::STATUS_UNSPECIFIED_ERROR;
    try {
        throw;
    } catch (const RuntimeErrorST& e) {
        try {
            reportFailure(caughtText(functionName, e.what()), message);
            moxx::LogError("Stacktrace: %s") % e.getStackTrace();
        } catch (...) {
        }
    } catch (const moxx::StatusException& e) {
        result = e.getStatus();
        try {
            reportFailure(caughtText(functionName, e.what()), message);
            moxx::LogError("Status code = %d = %s") % static_cast<int>(result) % mox::getStatusDescription(result);
        } catch (...) {
        }
    } catch (const std::bad_alloc&) {
        // Unwinding to here has freed what the failed work held: the short text can be made.
        result = mox::STATUS_OUT_OF_MEM;
        reportFailure(printfText("%s failed, out of memory.", functionName), message);
    } catch (const std::exception& e) {
        try {
            reportFailure(caughtText(functionName, e.what()), message);
        } catch (...) {
        }
    } catch (...) {
        try {
            reportFailure(printfText("%s failed, unknown exception caught.", functionName), message);
        } catch (...) {
        }
    }
    if (status != nullptr)
        *status = result;
    return result;
}

} // namespace util
