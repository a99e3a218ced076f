#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"
#include "mox/Status.h"

#include <cstddef>
#include <cstdint>

namespace mox {

class AttributeMap;

// Severity of asset and rule errors handed to the callbacks.
enum LumoErrorLevel : std::int32_t {
    LUMO_ERROR = 0,
    LUMO_WARNING = 1,
    LUMO_INFO = 2,
};

// The sink for everything generation reports: generate, asset and rule errors, rule prints and
// reports, evaluated attributes, coordinate queries and progress. isIndex is the index of the
// initial shape in the generate call, shapeID the id of the shape within its shape tree. Text
// arguments are null-terminated wide strings.
class MOX_CORE_API Callbacks {
public:
    // What lumoGetCoord is asked for.
    enum CoordSelector : std::int32_t {
        COORD_PROJECTED_X = 0,
        COORD_PROJECTED_Y = 1,
        COORD_LATITUDE = 2,
        COORD_LONGITUDE = 3,
        COORD_ELEVATION = 4,
        COORD_ORIGIN_OFFSET_X = 5,
        COORD_ORIGIN_OFFSET_Y = 6,
        COORD_ORIGIN_OFFSET_Z = 7,
    };

    // The answer of progress: anything but CONTINUE asks generation to stop; ABORT asks it to
    // stop at once, CANCEL after the encoders have finished.
    enum Continuation : std::int32_t {
        CONTINUE = 0,
        CANCEL = 1,
        ABORT = 2,
    };

    virtual Status generateError(std::size_t isIndex, Status status, const wchar_t* message) = 0;
    virtual Status assetError(std::size_t isIndex, LumoErrorLevel level, const wchar_t* key, const wchar_t* uri,
                              const wchar_t* message) = 0;
    virtual Status lumoError(std::size_t isIndex, std::int32_t shapeID, LumoErrorLevel level, std::int32_t methodId,
                             std::int32_t pc, const wchar_t* message) = 0;
    virtual Status lumoPrint(std::size_t isIndex, std::int32_t shapeID, const wchar_t* text) = 0;
    virtual Status lumoReportBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) = 0;
    virtual Status lumoReportFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) = 0;
    virtual Status lumoReportString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                    const wchar_t* value) = 0;
    virtual Status evalBool(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, bool value) = 0;
    virtual Status evalFloat(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, double value) = 0;
    virtual Status evalString(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const wchar_t* value) = 0;
    // values holds count elements in row order; rows is 0 or 1 for a plain list.
    virtual Status evalBoolArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const bool* values,
                                 std::size_t count, std::size_t rows) = 0;
    virtual Status evalFloatArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key, const double* values,
                                  std::size_t count, std::size_t rows) = 0;
    virtual Status evalStringArray(std::size_t isIndex, std::int32_t shapeID, const wchar_t* key,
                                   const wchar_t* const* values, std::size_t count, std::size_t rows) = 0;

    // The host's georeference of a scene position. The default takes x and -z as projected
    // coordinates and turns them into degrees on a sphere of the earth's equatorial
    // circumference; status (may be null) becomes 1 for an unknown selector.
    virtual double lumoGetCoord(std::size_t isIndex, CoordSelector selector, double x, double y, double z,
                                Status* status);

    virtual Continuation progress(float percent) {
        (void)percent;
        return CONTINUE;
    }

protected:
    Callbacks() = default;
    Callbacks(const Callbacks&) {}
    Callbacks& operator=(const Callbacks&) { return *this; }
    virtual ~Callbacks() = default;
};

// Callbacks that also take output streams addressed by handles, which encoders open, write,
// position and close. A handle of 0 means none.
class MOX_CORE_API SimpleOutputCallbacks : public Callbacks {
public:
    // How writeString turns wide text into bytes. Line feeds become CR LF first.
    enum StringEncoding : std::int32_t {
        SE_NATIVE = 0, // the platform's narrow code page (UTF-8 here)
        SE_UTF8 = 1,
        SE_UTF16 = 2, // UTF-16 little-endian
    };

    enum OpenMode : std::int32_t {
        OPENMODE_ALWAYS = 0,     // create or overwrite
        OPENMODE_CREATE_NEW = 1, // refuse a stream that already exists
    };

    enum SeekOrigin : std::int32_t {
        SO_BEGIN = 0,
        SO_CURRENT = 1,
        SO_END = 2,
    };

    virtual bool supportsSeeking() const = 0;
    virtual std::uint64_t open(const wchar_t* encoderId, ContentType contentType, const wchar_t* name,
                               StringEncoding encoding, OpenMode mode, Status* status) = 0;
    virtual Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) = 0;
    virtual Status writeString(std::uint64_t handle, const wchar_t* text) = 0;
    virtual Status seek(std::uint64_t handle, std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::uint64_t tell(std::uint64_t handle, Status* status) = 0;
    // Statistics of a stream; the default ignores them.
    virtual Status logStats(std::uint64_t handle, const std::size_t* values, std::size_t count, ContentType contentType,
                            const AttributeMap* statistics);
    // indices name the initial shapes whose output went into the stream.
    virtual Status close(std::uint64_t handle, const std::size_t* indices, std::size_t count) = 0;

    // The streams of the rule error, print and report encoders, opened under the name of their
    // option "name" and closed when the encoder finishes.
    virtual Status openLumoErrorBlock(const wchar_t* name) = 0;
    virtual Status openLumoPrintBlock(const wchar_t* name) = 0;
    virtual Status openLumoReportBlock(const wchar_t* name) = 0;
    virtual Status closeLumoErrorBlock() = 0;
    virtual Status closeLumoPrintBlock() = 0;
    virtual Status closeLumoReportBlock() = 0;

protected:
    SimpleOutputCallbacks() = default;
    SimpleOutputCallbacks(const SimpleOutputCallbacks& other) : Callbacks(other) {}
    SimpleOutputCallbacks& operator=(const SimpleOutputCallbacks&) { return *this; }
    ~SimpleOutputCallbacks() override = default;
};

} // namespace mox
