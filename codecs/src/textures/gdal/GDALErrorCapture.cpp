/*
 * Routes GDAL's messages into the log and, during a decode, into strings that the decode can
 * report. A GDALErrorCapture pushes captureGDALError with itself as user data and pops the top
 * handler on destruction, so captures on one thread have to end in the reverse order of their
 * creation. globalGDALErrorHandler only logs and keeps no text.
 */
#include "textures/gdal/GDALErrorCapture.h"

#include "moxx/LogFormatter.h"
#include "util/common/StringUtils.h"

namespace textures::gdal {

namespace {

// A known-harmless libpng complaint about many sRGB files in the wild.
const char* const IGNORED_WARNING = "libpng: iCCP: known incorrect sRGB profile";

void appendLine(std::string& text, const char* line) {
    if (!text.empty())
        text += "\n";
    text += line;
}

} // namespace

GDALErrorCapture::GDALErrorCapture(std::wstring& warningsOut) : warnings(&warningsOut) {
    CPLPushErrorHandlerEx(&captureGDALError, this);
}

GDALErrorCapture::~GDALErrorCapture() {
    CPLPopErrorHandler();
    // Popping the handler leaves the thread's last error set; without the reset,
    // clearLeftoverGDALError would log this decode's failure again at the next one.
    CPLErrorReset();
}

void CPL_STDCALL captureGDALError(CPLErr errorClass, CPLErrorNum number, const char* message) {
    auto* capture = static_cast<GDALErrorCapture*>(CPLGetErrorHandlerUserData());
    const std::string text = message != nullptr ? message : "";
    try {
        switch (errorClass) {
        case CE_None:
        case CE_Debug: moxx::LogDebug("texture decoder (gdal) none/debug event: '%1%' (%2%)") % text % number; break;
        case CE_Failure:
        case CE_Fatal:
            moxx::LogWarning("texture decoder error detected: '%1%' (%2%)") % text % number;
            if (capture != nullptr)
                appendLine(capture->errors, text.c_str());
            break;
        default:
            moxx::LogWarning("texture decoder warning detected: '%1%' (%2%)") % text % number;
            // The ignored warning has been logged by now; it is only kept out of the caller's
            // warnings.
            if (capture != nullptr && text != IGNORED_WARNING) {
                if (!capture->warnings->empty())
                    *capture->warnings += L"\n";
                *capture->warnings += util::StringUtils::toOSWide(text);
            }
            break;
        }
    } catch (...) {
        // GDAL calls this from C code: nothing may leave it.
    }
}

void CPL_STDCALL globalGDALErrorHandler(CPLErr errorClass, CPLErrorNum number, const char* message) {
    const char* text = message != nullptr ? message : "";
    const char* format = "Global GDAL error handler: '%1%' (code = %2%)";
    try {
        switch (errorClass) {
        case CE_Debug: moxx::LogDebug(format) % text % number; break;
        case CE_Warning: moxx::LogWarning(format) % text % number; break;
        case CE_Failure: moxx::LogError(format) % text % number; break;
        case CE_Fatal: moxx::LogFatal(format) % text % number; break;
        default: break;
        }
    } catch (...) {
        // As above: never into GDAL's C frames.
    }
}

void clearLeftoverGDALError() {
    // CPLErr rises from none over debug and warning to failure and fatal, so a leftover warning is
    // neither logged nor cleared.
    if (CPLGetLastErrorType() >= CE_Failure) {
        moxx::LogError("texture decoder: unexpected error detected: '%1%'") % std::string(CPLGetLastErrorMsg());
        CPLErrorReset();
    }
}

} // namespace textures::gdal
