/*
 * Builds the atlas textures from the materials' texture views. createItemViews cuts the views to
 * the UV range in use, SingleAtlasPacker::pack chooses a size and a cell for each item, and
 * createAtlasTextures draws one texture per type and works out the matching UV transforms. One
 * layout serves all types; a type with coarser sources is drawn at a power-of-two fraction of it.
 * Items, views, size values, sizes and cells are parallel arrays, so index i must mean the same
 * item in all of them.
 */
#include "common/atlas/TextureAtlasPacking.h"

#include "common/TextureResize.h"
#include "moxx/LogFormatter.h"
#include "util/materials/PagePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>

namespace common::TextureAtlas {

namespace {

std::uint32_t pow2ceil(std::uint32_t v) {
    return util::roundUpToPowerOfTwo(v);
}

std::uint32_t pow2floor(std::uint32_t v) {
    return util::largestPowerOfTwoNotAbove(v);
}

// The pixel range [a0, a1) of a side of n pixels that coordinates lo..hi use; at least one
// pixel and inside the side.
void cutBounds(std::uint32_t n, double lo, double hi, std::uint32_t& a0, std::uint32_t& a1) {
    // Coordinates beyond 1 wrap round and can reach any pixel, so the whole side is kept.
    if (hi > 1.0 || n == 0) {
        a0 = 0;
        a1 = n;
        return;
    }
    // Rounding outwards keeps pixels that are only partly used: 256 pixels with 0.1 to 0.3 give
    // 25.6 and 76.8, hence [25, 77).
    const double first = std::clamp(std::floor(n * lo), 0.0, static_cast<double>(n));
    const double last = std::clamp(std::ceil(n * hi), 0.0, static_cast<double>(n));
    a0 = static_cast<std::uint32_t>(first);
    a1 = std::max(a0, static_cast<std::uint32_t>(last));
    // A range without extent still gets a pixel: 0.5 to 0.5 of 256 becomes [128, 129), while 1.0
    // to 1.0 steps back to [255, 256).
    if (a1 == a0) {
        if (a0 + 1 <= n)
            a1 = a0 + 1;
        else
            a0 = a0 - 1;
    }
}

ViewPtr cutOf(const ViewPtr& view, const UVBox& box) {
    std::uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    cutBounds(view->getWidth(), box.min[0], box.max[0], x0, x1);
    cutBounds(view->getHeight(), box.min[1], box.max[1], y0, y1);
    return makeCutView(view, x0, x1, y0, y1);
}

// First pixels of the views' textures equal in the given channels.
bool firstPixelsAgree(const std::vector<ViewPtr>& views, std::uint32_t firstChannel) {
    if (views.size() < 2)
        return true;
    std::vector<std::uint8_t> reference;
    for (const ViewPtr& view : views) {
        const auto t = view->toTexture();
        const std::uint8_t* p = t->getBuffer();
        const std::vector<std::uint8_t> pixel(p + firstChannel, p + 3);
        if (reference.empty())
            reference = pixel;
        else if (pixel != reference)
            return false;
    }
    return true;
}

// Default views can still differ in value for these two types, and then one shared default cannot
// replace them. Red is left out of the comparison for ROUGHNESS_METALLIC; the other types count as
// agreeing.
bool sameDefaults(const std::vector<ViewPtr>& views, TextureType type) {
    if (type == ROUGHNESS_METALLIC)
        return firstPixelsAgree(views, 1);
    if (type == EMISSIVE)
        return firstPixelsAgree(views, 0);
    return true;
}

bool allDefault(const std::vector<ViewPtr>& views) {
    return std::all_of(views.begin(), views.end(), [](const ViewPtr& v) { return v->isDefault(); });
}

// A cell that the atlas page holds; items of other pages are drawn nowhere and mapped as unplaced.
Cell effectiveCell(const Cell& cell) {
    return cell.page == 0 ? cell : Cell{-1, 0, cell.x1 - cell.x0, 0, cell.y1 - cell.y0};
}

std::uint32_t scaled(std::uint32_t v, double s) {
    return static_cast<std::uint32_t>(std::round(v * s));
}

const std::array<std::wstring, TYPE_COUNT> ATLAS_NAMES = {L"DiffuseAtlas", L"RoughnessMetallicAtlas", L"EmissiveAtlas",
                                                          L"NormalAtlas"};

std::shared_ptr<moxx::Texture> onePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The texture takes over the array once createRawTexture succeeds; only when it throws is the
    // array still to be freed here.
    std::uint8_t* bytes = new std::uint8_t[3]{r, g, b};
    try {
        return createRawTexture(bytes, 1, 1, moxx::Texture::RGB8, L"");
    } catch (...) {
        delete[] bytes;
        throw;
    }
}

} // namespace

ItemViews createItemViews(const std::vector<AtlasItem>& items) {
    ItemViews out;
    for (const AtlasItem& item : items) {
        const MaterialViews views = createMaterialViews(*item.material);
        // The length is averaged over the item's count: 12 over a count of 3 gives 4. A count of 0
        // or 1 leaves it as it is.
        const double s = item.worldLength / (item.count > 1 ? item.count : 1.0);
        const UVBox& box = item.uvBox;
        auto appendUnchanged = [&]() {
            for (std::size_t t = 0; t < TYPE_COUNT; ++t)
                out.views[t].push_back(views[t]);
            out.sizeValues.push_back(s);
        };
        if (box.max[0] > 1.0 && box.max[1] > 1.0) {
            appendUnchanged();
            continue;
        }
        // The diffuse view decides for all types, because createTextureTransforms takes the UV
        // scale and offset from it alone. If its cut saves nothing, the other views stay whole
        // too.
        const ViewPtr diffuseCut = cutOf(views[DIFFUSE], box);
        if (diffuseCut->getWidth() == views[DIFFUSE]->getWidth() &&
            diffuseCut->getHeight() == views[DIFFUSE]->getHeight()) {
            appendUnchanged();
            continue;
        }
        // The size value shrinks with the longer side of the box, as the cut covers just that
        // part: a value of 8 with a box of 0.5 by 0.25 becomes 4.
        out.sizeValues.push_back(s * std::max(box.max[0] - box.min[0], box.max[1] - box.min[1]));
        for (std::size_t t = 0; t < TYPE_COUNT; ++t)
            out.views[t].push_back(views[t]->isDefault() ? views[t] : cutOf(views[t], box));
    }
    return out;
}

void packCells(std::uint32_t widthLimit, std::uint32_t heightLimit, const std::vector<CellSize>& rectangles,
               std::vector<PageRecord>& pages, std::vector<Cell>& cells) {
    std::vector<util::PlacementItem> items;
    // Each item carries its index through the sort, since callers read cells[i] as the place of
    // rectangles[i].
    for (std::size_t i = 0; i < rectangles.size(); ++i)
        items.push_back(util::makePlacementItem(i, rectangles[i].width, rectangles[i].height, rectangles[i].tag));
    util::sortForPlacement(items);
    std::vector<util::PlacementPage> placedPages;
    std::vector<util::PagePlacement> placements;
    // Limits are cut down to powers of two, so a limit of 3000 gives pages of at most 2048.
    util::placeOnPages(pow2floor(widthLimit), pow2floor(heightLimit), items, rectangles.size(), placedPages,
                       placements);
    pages.clear();
    for (const auto& p : placedPages)
        pages.push_back({p.width, p.height, p.key});
    cells.clear();
    for (const auto& p : placements)
        cells.push_back({p.page, p.x0, p.x1, p.y0, p.y1});
}

std::vector<PackedAtlas> SingleAtlasPacker::pack(const ItemViews& itemViews) const {
    const std::size_t n = itemViews.sizeValues.size();
    const auto margin32 = static_cast<std::uint32_t>(margin);
    const auto minTexture = static_cast<std::uint32_t>(std::max(1, minTextureSize));
    PackedAtlas result;
    result.sizes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t w = 0, h = 0;
        // Width and height are each the largest over all types, so that no type loses detail to
        // the shared layout at this step.
        for (const auto& views : itemViews.views) {
            w = std::max(w, views[i]->getWidth());
            h = std::max(h, views[i]->getHeight());
        }
        const auto maxT = static_cast<double>(maxTextureSize);
        if (w > maxT || h > maxT) {
            // One factor for both sides keeps the aspect ratio: 4096x2048 with a limit of 1024
            // gives 0.25, hence 1024x512.
            const double f = std::min(maxT / h, maxT / w);
            w = std::max(minTexture, static_cast<std::uint32_t>(w * f));
            h = std::max(minTexture, static_cast<std::uint32_t>(h * f));
        }
        // Ratio of the pixels wanted to the mean side; below 1 the texture is finer than texelSize
        // asks for. A size value of 100 at texelSize 0.5 wants 200 pixels, which for 1024x1024
        // gives about 0.195.
        const double d = itemViews.sizeValues[i] / texelSize / ((w + h) * 0.5);
        if (d < 1.0) {
            // The wanted side plus margin is rounded up to a power of two and the margin taken off
            // again, so the padded item fills its cell. With margin 4, 200 wanted pixels become
            // 204, then 256, and the side ends at 252. The larger of both factors is used, so
            // neither side falls below its target.
            const double a =
                (static_cast<double>(pow2ceil(margin32 + static_cast<std::uint32_t>(std::ceil(w * d)))) - margin) / w;
            const double b =
                (static_cast<double>(pow2ceil(margin32 + static_cast<std::uint32_t>(std::ceil(h * d)))) - margin) / h;
            const double f = std::max(a, b);
            if (f < 1.0) {
                h = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(h * f)));
                w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(w * f)));
            }
        }
        result.sizes[i] = {w, h, 4};
    }

    using Entry = std::pair<double, std::size_t>;
    // The smallest key comes out first: the item with the least world length per pixel, whose
    // detail is the easiest to spare. Items with both sides at the minimum are not queued, which
    // lets the shrinking loops end.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    auto enqueue = [&](std::size_t i) {
        const CellSize& c = result.sizes[i];
        if (c.width > minTexture || c.height > minTexture)
            queue.push({itemViews.sizeValues[i] / std::max(c.width, c.height), i});
    };
    for (std::size_t i = 0; i < n; ++i)
        enqueue(i);
    // Area of the item's padded cell with both sides rounded up to powers of two, in 64 bits so
    // that the sum over many items does not overflow.
    auto term = [&](std::size_t i) {
        return std::uint64_t{pow2ceil(result.sizes[i].width + margin32)} * pow2ceil(result.sizes[i].height + margin32);
    };
    auto shrinkFirst = [&]() {
        const std::size_t i = queue.top().second;
        queue.pop();
        CellSize& c = result.sizes[i];
        // Taking 1 off first makes an exact power of two step down as well: 252 plus margin 4 is
        // 256, 255 rounds down to 128, and the side aims at 124. Without it such an item would
        // keep its size and the loop would not end.
        const std::uint32_t p = pow2floor(c.width + margin32 - 1);
        const std::uint32_t q = pow2floor(c.height + margin32 - 1);
        // A side whose next step is below minCellSize contributes 0 and leaves the factor to the
        // other side; if both do, the item drops to the minimum size.
        const double a =
            (p < static_cast<std::uint32_t>(minCellSize) ? 0.0 : static_cast<double>(p) - margin) / c.width;
        const double b =
            (q < static_cast<std::uint32_t>(minCellSize) ? 0.0 : static_cast<double>(q) - margin) / c.height;
        const double f = std::max(a, b);
        c.width = std::max(minTexture, static_cast<std::uint32_t>(c.width * f));
        c.height = std::max(minTexture, static_cast<std::uint32_t>(c.height * f));
        enqueue(i);
        return i;
    };
    std::uint64_t area = 0;
    for (std::size_t i = 0; i < n; ++i)
        area += term(i);
    const std::uint64_t budget = std::uint64_t(maxAtlasSize) * static_cast<std::uint64_t>(maxAtlasSize);
    // Areas are cheap to compare, so most shrinking can happen here before anything is placed. The
    // index is read before shrinkFirst takes it off the queue, and the sum is corrected by that
    // one item's change.
    while (area > budget && !queue.empty()) {
        const std::size_t i = queue.top().second;
        const std::uint64_t before = term(i);
        shrinkFirst();
        area = area - before + term(i);
    }
    std::vector<PageRecord> pages;
    auto place = [&]() {
        std::vector<CellSize> padded = result.sizes;
        for (CellSize& c : padded) {
            c.width += margin32;
            c.height += margin32;
        }
        packCells(static_cast<std::uint32_t>(maxAtlasSize), static_cast<std::uint32_t>(maxAtlasSize), padded, pages,
                  result.cells);
    };
    place();
    // A small enough total area does not prove that the cells fit on one page, so the real
    // placement is repeated after each shrink. If the queue runs dry first, several pages remain,
    // and only page 0 is drawn.
    while (pages.size() > 1 && !queue.empty()) {
        shrinkFirst();
        place();
    }
    result.width = pages.empty() ? 0 : pages[0].width;
    result.height = pages.empty() ? 0 : pages[0].height;
    for (std::size_t i = 0; i < n; ++i)
        result.order.push_back(static_cast<std::int32_t>(i));
    return {result};
}

// The view with the smallest share of its layout size sets the scale, which is rounded up to a
// power of two and never exceeds 1: 300 pixels for a size of 1024 is about 0.29 and gives 0.5.
double atlasTextureScale(const std::vector<ViewPtr>& views, const std::vector<CellSize>& sizes) {
    double r = 1.0;
    for (std::size_t i = 0; i < views.size() && i < sizes.size(); ++i)
        r = std::min(r, std::max(static_cast<double>(views[i]->getHeight()) / sizes[i].height,
                                 static_cast<double>(views[i]->getWidth()) / sizes[i].width));
    return std::pow(2.0, std::ceil(std::log2(r)));
}

// Must stay the exact opposite of the early null return in createAtlasTexture, or the sizes
// announced and the textures made would disagree.
bool Atlas::hasAtlasTexture(TextureType type) const {
    const auto& v = views.views[type];
    if (force || !allDefault(v))
        return true;
    return (type == ROUGHNESS_METALLIC || type == EMISSIVE) && !sameDefaults(v, type);
}

std::array<std::uint32_t, 2> Atlas::atlasTextureSize(TextureType type) const {
    if (!hasAtlasTexture(type))
        return {0, 0};
    // The same scale as in createAtlasTexture, so the size is known without drawing; only that
    // function's minimum of one pixel is not applied.
    const double s = atlasTextureScale(views.views[type], layout.sizes);
    return {scaled(layout.width, s), scaled(layout.height, s)};
}

void copyWithEdgeClamp(const moxx::Texture& texture, const Cell& cell, std::uint8_t* atlas, std::uint32_t atlasWidth,
                       std::uint32_t atlasHeight, std::uint32_t b) {
    const std::int64_t w = texture.getWidth();
    const std::int64_t h = texture.getHeight();
    if (w == 0 || h == 0 || cell.x1 <= cell.x0 || cell.y1 <= cell.y0)
        return;
    const std::uint32_t bT = moxx::Texture::getBytesPerPixel(texture.getFormat());
    const std::uint8_t* source = texture.getBuffer();
    // Centres the texture, with an odd pixel of the gap going to the right and bottom: a gap of 5
    // leaves 2 before and 3 after. A texture larger than the cell gives a negative offset and is
    // cropped on both sides.
    const std::int64_t left = static_cast<std::int64_t>(std::floor((static_cast<double>(cell.x1 - cell.x0) - w) / 2));
    const std::int64_t top = static_cast<std::int64_t>(std::floor((static_cast<double>(cell.y1 - cell.y0) - h) / 2));
    // Every pixel of the cell takes the texture pixel nearest to it: the texture itself in the
    // middle, its edge rows and columns repeated out to the cell's bounds.
    for (std::uint32_t y = cell.y0; y < std::min(cell.y1, atlasHeight); ++y) {
        const std::int64_t j = std::clamp<std::int64_t>(std::int64_t{y} - cell.y0 - top, 0, h - 1);
        for (std::uint32_t x = cell.x0; x < std::min(cell.x1, atlasWidth); ++x) {
            const std::int64_t i = std::clamp<std::int64_t>(std::int64_t{x} - cell.x0 - left, 0, w - 1);
            const std::uint8_t* from = source + (static_cast<std::uint64_t>(j) * w + i) * bT;
            std::uint8_t* to = atlas + (std::uint64_t{y} * atlasWidth + x) * b;
            // An RGB source in an RGBA atlas becomes opaque; an RGBA source in an RGB atlas loses
            // its alpha.
            for (std::uint32_t k = 0; k < b; ++k)
                to[k] = k < bT ? from[k] : 255;
        }
    }
}

std::shared_ptr<moxx::Texture> createAtlasTexture(const std::vector<ViewPtr>& views, const PackedAtlas& layout,
                                                  TextureType type, bool force, const std::wstring& name) {
    if (!force && allDefault(views) && sameDefaults(views, type))
        return nullptr;
    const double s = atlasTextureScale(views, layout.sizes);
    const std::uint32_t width = std::max<std::uint32_t>(1, scaled(layout.width, s));
    const std::uint32_t height = std::max<std::uint32_t>(1, scaled(layout.height, s));
    std::vector<Cell> cells;
    std::vector<ViewPtr> resized;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const Cell c = effectiveCell(layout.cells[i]);
        // Edges are scaled, not widths, so an edge shared by two cells rounds to the same pixel
        // for both and leaves neither gap nor overlap.
        const Cell sc{c.page, scaled(c.x0, s), scaled(c.x1, s), scaled(c.y0, s), scaled(c.y1, s)};
        cells.push_back(sc);
        // Never below a pixel, never beyond the cell.
        const std::uint32_t w =
            std::clamp<std::uint32_t>(scaled(layout.sizes[i].width, s), 1, std::max(1u, sc.x1 - sc.x0));
        const std::uint32_t h =
            std::clamp<std::uint32_t>(scaled(layout.sizes[i].height, s), 1, std::max(1u, sc.y1 - sc.y0));
        // Items off the page are not resized but still take a slot, which keeps resized and cells
        // in step.
        if (c.page != 0) {
            resized.push_back(views[i]);
            continue;
        }
        // What toTexture returns may differ from the size the view reports (a composed view).
        const auto texture = views[i]->toTexture();
        resized.push_back(makeIdentityView(
            texture->getWidth() == w && texture->getHeight() == h ? texture : resizeTextureToMemory(texture, w, h)));
    }
    // Alpha is kept only for DIFFUSE, and only if an item that is really drawn has it.
    auto format = moxx::Texture::RGB8;
    if (type == DIFFUSE)
        for (std::size_t i = 0; i < resized.size(); ++i)
            if (cells[i].page == 0 && resized[i]->getFormat() == moxx::Texture::RGBA8)
                format = moxx::Texture::RGBA8;
    const std::uint32_t b = moxx::Texture::getBytesPerPixel(format);
    const std::uint64_t size = pixelBufferSize(width, height, format);
    std::unique_ptr<std::uint8_t[]> bytes(allocatePixels(size));
    std::memset(bytes.get(), 0, size);
    // Space between the cells gets the colour of a flat normal instead of black. The step of 3
    // relies on NORMAL being RGB8 here.
    if (type == NORMAL)
        for (std::uint64_t p = 0; p < size; p += 3) {
            bytes[p] = 127;
            bytes[p + 1] = 127;
            bytes[p + 2] = 255;
        }
    for (std::size_t i = 0; i < resized.size(); ++i)
        if (cells[i].page == 0)
            copyWithEdgeClamp(*resized[i]->toTexture(), cells[i], bytes.get(), width, height, b);
    // Released before the call because the texture becomes the owner on success; holding on to it
    // would free the pixels twice.
    std::uint8_t* raw = bytes.release();
    try {
        return createRawTexture(raw, width, height, format, name);
    } catch (...) {
        delete[] raw;
        throw;
    }
}

std::vector<TextureTransform> createTextureTransforms(const std::vector<AtlasItem>& items, const ItemViews& views,
                                                      const PackedAtlas& layout) {
    std::vector<TextureTransform> out;
    const auto W = static_cast<float>(layout.width);
    const auto H = static_cast<float>(layout.height);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Cell c = effectiveCell(layout.cells[i]);
        const CellSize& s = layout.sizes[i];
        // Must split the gap just as copyWithEdgeClamp does. A 64 pixel cell holding 59 has a gap
        // of 5, so the range runs from 2 to 61 and covers exactly the 59. The test avoids unsigned
        // wrap-around when the item is larger than its cell.
        const std::uint32_t gx = c.x1 - c.x0 > s.width ? c.x1 - c.x0 - s.width : 0;
        const std::uint32_t gy = c.y1 - c.y0 > s.height ? c.y1 - c.y0 - s.height : 0;
        const ITextureView& d = *views.views[DIFFUSE][i];
        TextureTransform t;
        t.material = items[i].material;
        // Fractions of the layout, not of one texture, so the same transform fits all types
        // whatever their scale.
        t.uMin = static_cast<float>(c.x0 + gx / 2) / W;
        t.uMax = static_cast<float>(c.x1 - (gx + 1) / 2) / W;
        t.vMin = static_cast<float>(c.y0 + gy / 2) / H;
        t.vMax = static_cast<float>(c.y1 - (gy + 1) / 2) / H;
        t.scaleU = d.getScaleU();
        t.offsetU = d.getOffsetU();
        t.scaleV = d.getScaleV();
        t.offsetV = d.getOffsetV();
        out.push_back(t);
    }
    return out;
}

AtlasTextures createAtlasTextures(const PackedAtlas& layout, const ItemViews& views,
                                  const std::vector<AtlasItem>& items, bool force, const std::wstring& suffix) {
    AtlasTextures out;
    // Without items each type gets a single neutral pixel, and there are no transforms; force and
    // suffix play no part.
    if (items.empty()) {
        out.textures = {onePixel(255, 255, 255), onePixel(255, 255, 0), onePixel(0, 0, 0), onePixel(127, 127, 255)};
        return out;
    }
    // Items past page 0 remain when shrinking could not bring all onto one page. They still get a
    // transform, through effectiveCell, so transforms and items keep matching indices.
    const auto offPage =
        std::count_if(layout.cells.begin(), layout.cells.end(), [](const Cell& c) { return c.page > 0; });
    if (offPage > 0)
        moxx::LogWarning("TextureAtlas: %1% textures do not fit on the atlas page and are not drawn.") % offPage;
    for (std::size_t t = 0; t < TYPE_COUNT; ++t)
        out.textures[t] =
            createAtlasTexture(views.views[t], layout, static_cast<TextureType>(t), force, ATLAS_NAMES[t] + suffix);
    out.transforms = createTextureTransforms(items, views, layout);
    return out;
}

} // namespace common::TextureAtlas
