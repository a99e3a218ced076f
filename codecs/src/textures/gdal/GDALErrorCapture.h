#pragma once

#include <cpl_error.h>

#include <string>

namespace textures::gdal {

// Collects the GDAL messages of one decode on the calling thread: failures into the error text,
// warnings into the caller's warnings. GDAL keeps its handler stack per thread, so concurrent
// decodes never see each other's messages. While it exists its handler is on top of that stack.
class GDALErrorCapture {
public:
    explicit GDALErrorCapture(std::wstring& warnings);
    ~GDALErrorCapture();
    GDALErrorCapture(const GDALErrorCapture&) = delete;
    GDALErrorCapture& operator=(const GDALErrorCapture&) = delete;

    const std::string& errorText() const { return errors; }

private:
    friend void CPL_STDCALL captureGDALError(CPLErr errorClass, CPLErrorNum number, const char* message);
    std::wstring* warnings;
    std::string errors;
};

void CPL_STDCALL captureGDALError(CPLErr errorClass, CPLErrorNum number, const char* message);

// GDAL messages raised outside a decode: logged at the level of their class.
void CPL_STDCALL globalGDALErrorHandler(CPLErr errorClass, CPLErrorNum number, const char* message);

// Logs and clears an error that another caller left in GDAL's state of this thread.
void clearLeftoverGDALError();

} // namespace textures::gdal
