#pragma once

#include "util/materials/PagePlacement.h"

#include <cstdint>
#include <vector>

namespace util {

// A rectangle to pack: width, height and a key; one page holds rectangles of one key only.
struct PackRequest {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t key;
};

struct PackedPage {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t key;
};

class ITexturePacker {
public:
    virtual ~ITexturePacker() = default;
    virtual void adjustSizes(std::vector<PackRequest>& requests) const = 0;
    // Replaces pages and placements (one per request, in request order).
    virtual void pack(std::uint32_t maxWidth, std::uint32_t maxHeight, const std::vector<PackRequest>& requests,
                      std::vector<PackedPage>& pages, std::vector<PagePlacement>& placements) const = 0;
};

// Power-of-two rectangles on a grid of their own size on pages of at most the maximum, largest
// first; pages shrink to what they hold.
class TexturePackerI3s final : public ITexturePacker {
public:
    void adjustSizes(std::vector<PackRequest>& requests) const override;
    void pack(std::uint32_t maxWidth, std::uint32_t maxHeight, const std::vector<PackRequest>& requests,
              std::vector<PackedPage>& pages, std::vector<PagePlacement>& placements) const override;
};

// Every rectangle on a page of its own, sizes unchanged, whatever the maximum.
class IdentityTexturePacker final : public ITexturePacker {
public:
    void adjustSizes(std::vector<PackRequest>&) const override {}
    void pack(std::uint32_t maxWidth, std::uint32_t maxHeight, const std::vector<PackRequest>& requests,
              std::vector<PackedPage>& pages, std::vector<PagePlacement>& placements) const override;
};

} // namespace util
