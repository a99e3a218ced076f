#pragma once

#include "mox/API.h"
#include "moxx/Attributable.h"
#include "moxx/ComparableContent.h"
#include "moxx/URI.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace moxx {

// A block of pixels with a fixed description (size, pixel format, value scaling, no-data values,
// unit, georeferencing), which reads as typed metadata. Textures never change once made.
class MOX_CORE_API Texture : public Attributable, public ComparableContent {
public:
    enum PixelFormat : std::int32_t {
        GREY8 = 1,
        GREY16 = 2,
        RGB8 = 3,
        RGBA8 = 4,
        FLOAT32 = 5,
    };

    static const std::wstring METADATA_KEY_WIDTH;
    static const std::wstring METADATA_KEY_HEIGHT;
    static const std::wstring METADATA_KEY_BYTESPERPIXEL;
    static const std::wstring METADATA_KEY_DEPTH;
    static const std::wstring METADATA_KEY_FORMAT;
    static const std::wstring METADATA_KEY_OFFSET;
    static const std::wstring METADATA_KEY_SCALE;
    static const std::wstring METADATA_KEY_NODATAVALUE;
    static const std::wstring METADATA_KEY_GEOTRANSFORM;
    static const std::wstring METADATA_KEY_UNIT;
    static const std::wstring METADATA_KEY_PROJECTIONREF;
    // The no-data value that means "none": the largest finite double.
    static const double METADATA_NODATAVALUE_NONE;

    // Throw std::invalid_argument "invalid pixel format" for a code that is not 1 to 5.
    static std::uint8_t getBytesPerPixel(PixelFormat format);
    static std::uint8_t getChannelCount(PixelFormat format);
    // Throw StatusException 42 ("Unknown format.") for a code that is not 1 to 5.
    static bool hasAlpha(PixelFormat format);
    static std::wstring getFormatAsString(PixelFormat format);
    static std::string getFormatAsNarrowString(PixelFormat format);
    // The format whose name ("GREY8", "GREY16", "RGB8", "RGBA8", "FLOAT32") is exactly the text;
    // any other text throws StatusException 42.
    static PixelFormat getFormatFromString(const wchar_t* text);

    ~Texture() override;

    virtual std::shared_ptr<URI> getURI() const = 0;
    virtual bool isValid() const = 0;
    virtual const std::uint8_t* getBuffer() const = 0;
    // width x height x bytes per pixel.
    virtual std::size_t getBufferSize() const = 0;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
    virtual PixelFormat getFormat() const = 0;
    virtual const std::wstring& getPayloadString() const = 0;

protected:
    Texture();
    Texture(const Texture&) = default;
    Texture& operator=(const Texture&) = default;
};

} // namespace moxx
