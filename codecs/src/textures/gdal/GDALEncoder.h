#pragma once

#include "moxx/Encoder.h"
#include "moxx/FileExtensions.h"
#include "moxx/Texture.h"

#include <memory>
#include <string>
#include <vector>

namespace GDAL {

// Base of the JPG, PNG, TIFF and RAW encoders. A texture is written by copying its source file
// when that already has the format, size and row order asked for, else encoded through GDAL; one
// output entity per texture, raw bytes or a base64 data URI.
class GDALEncoder : public moxx::TextureEncoder {
public:
    GDALEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~GDALEncoder() override;
    virtual bool canCopySource(const std::shared_ptr<moxx::Texture>& texture) const = 0;

protected:
    // Copies or encodes each texture; a null or invalid one throws StatusException 30.
    void encodeTextures(const std::vector<std::shared_ptr<moxx::Content>>& contents, int formatCode,
                        const std::string& mimeType);
    void copySource(const moxx::Texture& texture, int formatCode, const std::string& mimeType);
    void encodeTexture(const moxx::Texture& texture, int formatCode, const std::string& mimeType);
    // Same size, the row order asked for, and a source file with one of the extensions.
    bool sourceFits(const moxx::Texture& texture, const moxx::FileExtensions& extensions) const;
    // StatusException 27 unless the callbacks are output callbacks.
    void requireOutputCallbacks() const;
};

class JPGEncoder final : public GDALEncoder {
public:
    using GDALEncoder::GDALEncoder;
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) override;
    bool canCopySource(const std::shared_ptr<moxx::Texture>& texture) const override;
    // Rewrites a JPEG source on its coefficients when only the row order or the header has to
    // change; true when it wrote the texture.
    bool encodeLossless(const std::shared_ptr<moxx::Texture>& texture);
};

class PNGEncoder final : public GDALEncoder {
public:
    using GDALEncoder::GDALEncoder;
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) override;
    bool canCopySource(const std::shared_ptr<moxx::Texture>& texture) const override;
};

class TIFFEncoder final : public GDALEncoder {
public:
    using GDALEncoder::GDALEncoder;
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) override;
    bool canCopySource(const std::shared_ptr<moxx::Texture>& texture) const override;
};

// The pixels at one byte per channel; never a copy.
class RAWEncoder final : public GDALEncoder {
public:
    using GDALEncoder::GDALEncoder;
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) override;
    bool canCopySource(const std::shared_ptr<moxx::Texture>& texture) const override;
};

} // namespace GDAL
