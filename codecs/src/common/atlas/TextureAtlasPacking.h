#pragma once

#include "common/atlas/TextureViews.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class Material;
}

// One layout of power-of-two cells shared by the four atlas textures of a set of materials: each
// material's views are cut to the texture region its coordinates use, sized to fit one page,
// placed, and drawn with a clamped margin.
namespace common::TextureAtlas {

struct UVBox {
    std::array<double, 3> min;
    std::array<double, 3> max;
};

struct AtlasItem {
    std::shared_ptr<moxx::Material> material;
    UVBox uvBox; // moved by whole units so that its minimum lies in [0, 1)
    double worldLength;
    double count;
};

// Per texture type, one view per item; plus one size value per item.
struct ItemViews {
    std::array<std::vector<ViewPtr>, TYPE_COUNT> views;
    std::vector<double> sizeValues;
};

struct CellSize {
    std::uint32_t width, height, tag;
};
struct Cell {
    std::int32_t page;
    std::uint32_t x0, x1, y0, y1;
};
struct PageRecord {
    std::uint32_t width, height, tag;
};

struct PackedAtlas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<CellSize> sizes; // without margin
    std::vector<Cell> cells;
    std::vector<std::int32_t> order;
};

struct TextureTransform {
    std::shared_ptr<moxx::Material> material;
    double uMax, uMin, vMax, vMin;
    double scaleU, offsetU, scaleV, offsetV;
};

struct AtlasTextures {
    std::array<std::shared_ptr<moxx::Texture>, TYPE_COUNT> textures;
    std::vector<TextureTransform> transforms;
};

ItemViews createItemViews(const std::vector<AtlasItem>& items);

// Cells of pow2ceil sides, largest first, on pages of pow2floor of the limits; an unplaced cell is
// (-1, 0, width, 0, height).
void packCells(std::uint32_t widthLimit, std::uint32_t heightLimit, const std::vector<CellSize>& rectangles,
               std::vector<PageRecord>& pages, std::vector<Cell>& cells);

class SingleAtlasPacker {
public:
    int margin = 22;
    int minCellSize = 32;
    int minTextureSize = 10;
    int maxAtlasSize = 2048;
    int maxTextureSize = 2048 - 22;
    double texelSize = 1.0;

    std::vector<PackedAtlas> pack(const ItemViews& views) const;
};

// A power of two of at most 1: how much finer than the layout the views of one type are drawn.
double atlasTextureScale(const std::vector<ViewPtr>& views, const std::vector<CellSize>& sizes);

// What a caller keeps per atlas.
struct Atlas {
    PackedAtlas layout;
    ItemViews views;
    std::vector<AtlasItem> items;
    bool force = false;

    bool hasAtlasTexture(TextureType type) const;
    // (0, 0) when the atlas of that type is not made.
    std::array<std::uint32_t, 2> atlasTextureSize(TextureType type) const;
};

AtlasTextures createAtlasTextures(const PackedAtlas& layout, const ItemViews& views,
                                  const std::vector<AtlasItem>& items, bool force, const std::wstring& suffix);
std::shared_ptr<moxx::Texture> createAtlasTexture(const std::vector<ViewPtr>& views, const PackedAtlas& layout,
                                                  TextureType type, bool force, const std::wstring& name);
// Draws the texture centred in the cell and repeats its edge rows and columns out to the cell's
// bounds; everything is clipped to the cell and the atlas.
void copyWithEdgeClamp(const moxx::Texture& texture, const Cell& cell, std::uint8_t* atlas, std::uint32_t atlasWidth,
                       std::uint32_t atlasHeight, std::uint32_t atlasBytesPerPixel);
std::vector<TextureTransform> createTextureTransforms(const std::vector<AtlasItem>& items, const ItemViews& views,
                                                      const PackedAtlas& layout);

} // namespace common::TextureAtlas
