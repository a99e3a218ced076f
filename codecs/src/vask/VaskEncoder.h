#pragma once

#include "moxx/Encoder.h"

#include <memory>
#include <vector>

// Writes single-band textures (GREY8, GREY16, FLOAT32) as limited-error raster blobs, one output
// entity per texture, in the first or the second format ("vaskVersion").
class VaskEncoder final : public moxx::TextureEncoder {
public:
    using moxx::TextureEncoder::TextureEncoder;
    ~VaskEncoder() override;
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) override;
};
