#pragma once

#include "moxx/Decoder.h"

#include <gdal.h>

#include <memory>
#include <string>

namespace textures::gdal {

// The texture decoder offered for one GDAL raster driver, named after the driver's first file
// extension ("com.vorn.mox.codecs.PNGDecoder").
class GDALDecoderFactory final : public moxx::DecoderFactory {
public:
    // The registration hands each factory it makes the same token, and sees by the token whether
    // any of them still lives.
    explicit GDALDecoderFactory(GDALDriverH driver, std::shared_ptr<const void> registration = nullptr);
    ~GDALDecoderFactory() override;
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    mox::ContentType getContentType() const override;
    // By extension, or for the JPEG and PNG decoders by the fragment item "mimetype".
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;

private:
    std::wstring id;
    std::wstring name;
    std::wstring description;
    std::shared_ptr<const void> registration;
};

} // namespace textures::gdal
