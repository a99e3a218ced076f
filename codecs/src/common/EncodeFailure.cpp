/*
 * Turns the exception in flight into a log entry, a status and a message, so that a catch-all
 * block needs a single call. reportEncodeException adds the step of passing the result to the
 * host's callbacks.
 */
#include "common/EncodeFailure.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"

#include <cstdio>
#include <exception>
#include <new>

namespace common {

namespace {

std::string printfText(const char* format, const char* a, const char* b) {
    // The first pass only measures. The second may write size() + 1 characters, since a string has
    // room for the terminating null behind its last character; a formatting error gives an empty
    // text.
    const int n = std::snprintf(nullptr, 0, format, a, b);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::snprintf(out.data(), out.size() + 1, format, a, b);
    return out;
}

std::string caughtText(const char* function, const char* what) {
    return printfText("%s failed, exception caught: '%s'", function, what);
}

} // namespace

mox::Status translateCurrentException(const char* function, mox::Status* status, std::wstring* message) {
    mox::Status result = mox::STATUS_UNSPECIFIED_ERROR;
    std::string text;
    bool haveText = true;
    try {
        // Rethrows what the caller caught, and would terminate the process with no exception in
        // flight. Handlers are tried in order, so std::bad_alloc has to stand before its base
        // std::exception.
        throw;
    } catch (const util::RuntimeErrorST& e) {
        text = caughtText(function, e.what());
        moxx::LogError("%1%") % text;
        moxx::LogError("Stacktrace: %s") % e.getStackTrace();
    } catch (const moxx::StatusException& e) {
        text = caughtText(function, e.what());
        result = e.getStatus();
        moxx::LogError("%1%") % text;
        moxx::LogError("Status code = %d = %s") % static_cast<int>(result) % mox::getStatusDescription(result);
    } catch (const std::bad_alloc&) {
        result = mox::STATUS_OUT_OF_MEM;
        // Building a text would need memory again, so *message is left as it was and nothing is
        // logged.
        haveText = false;
    } catch (const std::exception& e) {
        text = caughtText(function, e.what());
        moxx::LogError("%1%") % text;
    } catch (...) {
        text = printfText("%s failed, unknown exception caught.", function, "");
        moxx::LogError("%1%") % text;
    }
    if (haveText && message != nullptr)
        *message = util::StringUtils::toOSWide(text);
    if (status != nullptr)
        *status = result;
    return result;
}

void reportEncodeException(const char* function, std::size_t initialShapeIndex, mox::Callbacks* callbacks) {
    mox::Status status = mox::STATUS_OK;
    std::wstring message;
    translateCurrentException(function, &status, &message);
    // After an allocation failure message is still empty, so the host gets the status with an
    // empty text.
    if (callbacks != nullptr)
        callbacks->generateError(initialShapeIndex, status, message.c_str());
}

} // namespace common
