/*
 * Packs the used parts of several textures into shared atlas pages and records where each part
 * went. composeAtlas measures each candidate's cut, has fetchRawTexturePixels shrink the textures
 * whose cut is too large, asks a packer for pages and rectangles, and lets copyIntoAtlas fill the
 * pages it keeps. The lists scaled, requests and rectangles run parallel to candidates, so one
 * index must reach the same candidate in all of them. Finished placements are added to placed
 * under the source texture, and the number of new atlases is returned.
 */
#include "core/moxx/materials/TextureAtlasBuilder.h"
#include "core/moxx/materials/TextureImpl.h"
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/OutputCallbacks.h"
#include "moxx/Encoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "util/RuntimeErrorST.h"
#include "util/materials/SimpleTexture.h"
#include "util/materials/TextureAtlasLayers.h"
#include "util/materials/TextureAtlasReports.h"
#include "util/materials/TexturePacker.h"

#include <boost/format.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace util {

namespace {

// Used both for the option validation and for the encoder itself; the two must name the same
// encoder, or the options would be validated for another one.
const std::wstring RAW_ENCODER_ID = L"com.vorn.mox.codecs.RAWEncoder";
const char* const CODECS_NEEDED = "Codecs.dll needed for texture atlasing.";

TextureHeader headerOf(const Texture& texture) {
    TextureHeader header;
    if (!readTextureHeader(texture, header))
        throw RuntimeErrorST("texture atlas: texture without header");
    return header;
}

// The pixel bytes of a texture, checked to hold its full width x height x bytes per pixel.
const std::uint8_t* pixelsOf(const Texture& texture, const std::shared_ptr<Datablock>& block,
                             const TextureHeader& header) {
    // The returned pointer does not keep the block alive, so the caller must hold its shared
    // pointer for as long as it reads the pixels.
    const std::uint64_t needed = texturePixelByteCount(header.width, header.height, header.format);
    if (!block || block->getData() == nullptr || block->getSize() < needed)
        throw RuntimeErrorST("texture atlas: texture '" +
                             std::string(texture.getName().begin(), texture.getName().end()) +
                             "' has fewer pixel bytes than its size");
    return block->getData();
}

// A cut [start, start + extent) of an axis of n pixels, at least one pixel and inside the axis.
void clampCut(std::int64_t& start, std::int64_t& extent, std::uint32_t n) {
    // The start is clamped first because the limit of the extent depends on it. On 256 pixels,
    // start 250 with extent 20 becomes 250 and 6, while start -5 with extent 10 becomes 0 and 10.
    // A size of at least 1 keeps both clamp ranges in order.
    const std::int64_t size = std::max<std::int64_t>(n, 1);
    start = std::clamp<std::int64_t>(start, 0, size - 1);
    extent = std::clamp<std::int64_t>(extent, 1, size - start);
}

// The caller owns the returned array and must free it with delete[]. The trailing parentheses set
// the bytes to zero, which is what atlas areas outside all rectangles keep. A failed allocation is
// turned into the status exception for lack of memory.
std::uint8_t* allocateZeroed(std::uint64_t size) {
    try {
        return new std::uint8_t[size]();
    } catch (const std::bad_alloc&) {
        throw moxx::StatusException(mox::STATUS_OUT_OF_MEM);
    }
}

// What one copy yields: the placement that ends up in placed, and the copied width and height in
// pixels, without the repeated edge, for the report.
struct CopyResult {
    AtlasPlacement placement;
    std::pair<std::uint32_t, std::uint32_t> copied;
};

// Copies the box's cut of the scaled texture, centred in the rectangle, and repeats its edge
// pixels into the rest of the rectangle. Nothing is written outside the rectangle.
CopyResult copyIntoAtlas(const TextureHandle& scaled, const UVBox& box, const PagePlacement& rect,
                         std::uint32_t atlasWidth, std::uint32_t bpp, std::uint8_t* pixels) {
    const TextureHeader header = headerOf(*scaled);
    const std::shared_ptr<Datablock> block = scaled->getPixelData();
    const std::uint8_t* source = pixelsOf(*scaled, block, header);
    const std::uint32_t sourceBpp = pixelFormatBytesPerPixel(header.format);
    const auto sW = static_cast<float>(header.width), sH = static_cast<float>(header.height);
    // Floor at the lower side and ceil at the upper side keep pixels that the box touches only in
    // part. With a width of 256 and a box from 0.1 to 0.5, ix0 is 25 and the end is 128, so cw is
    // 103.
    std::int64_t ix0 = static_cast<std::int64_t>(std::floor(sW * box.min[0]));
    std::int64_t cw = static_cast<std::int64_t>(std::ceil(sW * box.max[0])) - ix0;
    std::int64_t iy0 = static_cast<std::int64_t>(std::floor(sH * box.min[1]));
    std::int64_t ch = static_cast<std::int64_t>(std::ceil(sH * box.max[1])) - iy0;
    clampCut(ix0, cw, header.width);
    clampCut(iy0, ch, header.height);
    const std::int64_t rectW = std::int64_t{rect.x1} - rect.x0, rectH = std::int64_t{rect.y1} - rect.y0;
    // Rounding on the scaled texture can give a larger cut than the one the rectangle was
    // requested for. A box from 0.25 to 0.75 on 100 pixels is a cut of 50, requested as 25 at half
    // size, but on the 50 scaled pixels it runs from 12 to 38, which is 26. The minimum keeps such
    // a cut inside the rectangle.
    cw = std::min(cw, rectW);
    ch = std::min(ch, rectH);
    // The leftover is split between both sides, an odd pixel going to the right or bottom. A cut
    // of 103 in a rectangle 111 wide starts 4 pixels in.
    const std::int64_t X = rect.x0 + (rectW - cw) / 2, Y = rect.y0 + (rectH - ch) / 2;

    // Rows follow each other without padding. The index is computed in 64 bits so that a large
    // page does not overflow it.
    auto atlasAt = [&](std::int64_t x, std::int64_t y) {
        return pixels + (static_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(y) * atlasWidth) * bpp;
    };
    for (std::int64_t j = 0; j < ch; ++j) {
        // With equal pixel sizes a whole row is copied at once. Otherwise the loop below goes
        // pixel by pixel: bytes the source lacks become 255, so a 3-byte pixel gets a fourth byte
        // of 255, and surplus source bytes are dropped.
        if (sourceBpp == bpp) {
            std::memcpy(
                atlasAt(X, Y + j),
                source + (static_cast<std::uint64_t>(ix0) + static_cast<std::uint64_t>(iy0 + j) * header.width) * bpp,
                static_cast<std::size_t>(cw) * bpp);
            continue;
        }
        for (std::int64_t i = 0; i < cw; ++i) {
            const std::uint8_t* from =
                source +
                (static_cast<std::uint64_t>(ix0 + i) + static_cast<std::uint64_t>(iy0 + j) * header.width) * sourceBpp;
            std::uint8_t* to = atlasAt(X + i, Y + j);
            for (std::uint32_t k = 0; k < bpp; ++k)
                to[k] = k < sourceBpp ? from[k] : 255;
        }
    }
    const auto rowBytes = static_cast<std::size_t>(cw) * bpp;
    // The rows above and below are filled before the columns. The column pass then runs over the
    // full height of the rectangle and takes its pixels from these rows too, which is how the
    // corners get their values.
    for (std::int64_t y = rect.y0; y < Y; ++y)
        std::memcpy(atlasAt(X, y), atlasAt(X, Y), rowBytes);
    for (std::int64_t y = Y + ch; y < rect.y1; ++y)
        std::memcpy(atlasAt(X, y), atlasAt(X, Y + ch - 1), rowBytes);
    for (std::int64_t y = rect.y0; y < rect.y1; ++y) {
        for (std::int64_t x = rect.x0; x < X; ++x)
            std::memcpy(atlasAt(x, y), atlasAt(X, y), bpp);
        for (std::int64_t x = X + cw; x < rect.x1; ++x)
            std::memcpy(atlasAt(x, y), atlasAt(X + cw - 1, y), bpp);
    }

    CopyResult result;
    result.placement.x = static_cast<std::int32_t>(X);
    result.placement.y = static_cast<std::int32_t>(Y);
    // The box is written back from the whole pixels that were copied, not from the requested one,
    // so that it matches the atlas content. In the example of 256 pixels the lower bound becomes
    // 25/256 instead of 0.1.
    result.placement.box.min[0] = static_cast<float>(ix0) / sW;
    result.placement.box.min[1] = static_cast<float>(iy0) / sH;
    result.placement.box.max[0] = static_cast<float>(ix0 + cw) / sW;
    result.placement.box.max[1] = static_cast<float>(iy0 + ch) / sH;
    result.placement.box.min[2] = result.placement.box.max[2] = 0.0f;
    result.placement.scaled = scaled;
    result.copied = {static_cast<std::uint32_t>(cw), static_cast<std::uint32_t>(ch)};
    return result;
}

} // namespace

// Has the raw encoder write the texture into memory so that its longer side is maxDimension, and
// wraps a copy of the bytes in a new texture with the same name and format. The encoder's output
// is accepted only if its length matches the size computed here.
TextureHandle fetchRawTexturePixels(const TextureHandle& texture, std::uint32_t maxDimension) {
    const TextureHeader header = headerOf(*texture);
    // Declared outside the inner block because the encoder writes into it and the result is read
    // after the encoder is gone. It is disposed of through its own destroy method, hence the
    // custom deleter.
    const std::unique_ptr<mox::MemoryOutputCallbacks, void (*)(mox::MemoryOutputCallbacks*)> memory(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_NATIVE, nullptr),
        [](mox::MemoryOutputCallbacks* m) { m->destroy(); });
    {
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
        builder->setInt(L"textureMaxDimension", static_cast<std::int32_t>(maxDimension));
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> requested(builder->createAttributeMapAndReset());
        // The encoder reads its options while it encodes.
        moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> validated;
        std::shared_ptr<moxx::Encoder> encoder;
        // A failure to find or set up the encoder keeps its status but gets the message about the
        // codecs. The encode call stays outside the try, so errors raised while encoding pass
        // through unchanged.
        try {
            const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> info(
                moxx::ExtensionManager::instance()->createEncoderInfo(RAW_ENCODER_ID));
            const mox::AttributeMap* validatedRaw = nullptr;
            info->createValidatedOptionsAndStates(requested.get(), &validatedRaw);
            validated = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(validatedRaw);
            encoder = moxx::ExtensionManager::instance()->createEncoder(RAW_ENCODER_ID, validated.get(), memory.get());
        } catch (const moxx::StatusException& e) {
            throw moxx::StatusException(e.getStatus(), CODECS_NEEDED);
        }
        encoder->encode({std::make_shared<::TextureImpl>(texture)});
    }
    // Repeats the size the encoder should produce, truncated and at least one pixel per side. For
    // 4096 x 2 and maxDimension 1024, f is 0.25, so w is 1024 and h goes from 0.5 to 0 and up to
    // 1.
    const double f = static_cast<double>(maxDimension) / std::max(header.width, header.height);
    const auto w = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(header.width * f));
    const auto h = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(header.height * f));
    const std::uint64_t expected = texturePixelByteCount(w, h, header.format);
    std::size_t size = 0;
    // Exactly one block is accepted. With none or several, the size is set to 0, so the length
    // check below reports the failure.
    const std::uint8_t* block = memory->getNumBlocks() == 1 ? memory->getBlock(0, &size) : nullptr;
    if (block == nullptr)
        size = 0;
    if (size != expected)
        throw RuntimeErrorST(
            (boost::format("raw texture encoder wrote %1% bytes, expected %2%") % size % expected).str());
    // The block belongs to the memory callbacks, which are destroyed on return, so the bytes are
    // copied. The unique pointer lets go only once the texture exists; if creating it throws, the
    // copy is still freed.
    std::unique_ptr<std::uint8_t[]> bytes(allocateZeroed(size));
    std::memcpy(bytes.get(), block, size);
    auto scaled = std::make_shared<SimpleTexture>(texture->getName(), w, h, header.format, bytes.get());
    bytes.release();
    return scaled;
}

// Works in two passes: first sizes and scaled textures for all candidates, as the packer needs the
// complete list, then one atlas per page worth keeping. Pages finished before an exception stay
// recorded in placed.
std::uint32_t TextureAtlasBuilder::composeAtlas(const std::vector<AtlasCandidate>& candidates,
                                                mox::SimpleOutputCallbacks* callbacks, bool createTextureAtlases,
                                                bool forceAtlasing, std::uint32_t maxTexSize) {
    const TexturePackerI3s powerOfTwo;
    const IdentityTexturePacker identity;
    const ITexturePacker& packer = createTextureAtlases ? static_cast<const ITexturePacker&>(powerOfTwo) : identity;
    const std::uint32_t bW = borderWidth(), bH = borderHeight();

    std::vector<TextureHandle> scaled;
    std::vector<PackRequest> requests;
    for (const AtlasCandidate& candidate : candidates) {
        const TextureHeader header = headerOf(*candidate.texture);
        const std::uint32_t bpp = pixelFormatBytesPerPixel(header.format);
        const auto W = static_cast<float>(header.width), H = static_cast<float>(header.height);
        std::int64_t cx0 = static_cast<std::int64_t>(std::floor(W * candidate.box.min[0]));
        std::int64_t cutW = static_cast<std::int64_t>(std::ceil(W * candidate.box.max[0])) - cx0;
        std::int64_t cy0 = static_cast<std::int64_t>(std::floor(H * candidate.box.min[1]));
        std::int64_t cutH = static_cast<std::int64_t>(std::ceil(H * candidate.box.max[1])) - cy0;
        clampCut(cx0, cutW, header.width);
        clampCut(cy0, cutH, header.height);
        // One factor for both axes keeps the proportions, and the cap of 1 prevents enlarging; a
        // maxTexSize of 0 means no limit. For a cut of 2000 x 1000, a limit of 1024 and borders of
        // 12, K is min(1, 1000/2000, 1000/1000) = 0.5, which gives 1000 x 500 and a request of
        // 1024 x 524.
        double K = 1.0;
        if (maxTexSize != 0)
            K = std::min({1.0, (static_cast<double>(maxTexSize) - 2.0 * bW) / static_cast<double>(cutW),
                          (static_cast<double>(maxTexSize) - 2.0 * bH) / static_cast<double>(cutH)});
        const auto sw = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(cutW) * K));
        const auto sh = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(cutH) * K));
        // Sharing the original handle saves a trip through the encoder. It is also how the report
        // later tells that a texture was not scaled: it compares the two handles.
        if (sw == cutW && sh == cutH) {
            scaled.push_back(candidate.texture);
        } else {
            // The encoder scales the whole texture, not the cut, so the limit passed on is the
            // longer side of the full texture times K. The scaled texture may therefore be larger
            // than maxTexSize while its cut fits.
            const auto larger =
                std::max(static_cast<std::uint32_t>(header.width * K), static_cast<std::uint32_t>(header.height * K));
            scaled.push_back(fetchRawTexturePixels(candidate.texture, std::max<std::uint32_t>(larger, 1)));
        }
        // The border is counted on both sides, and bpp is the value that is read back below as the
        // key of a page.
        requests.push_back({static_cast<std::uint32_t>(sw + 2 * bW), static_cast<std::uint32_t>(sh + 2 * bH), bpp});
    }
    packer.adjustSizes(requests);
    std::vector<PackedPage> pages;
    std::vector<PagePlacement> rectangles;
    packer.pack(settings.width, settings.height, requests, pages, rectangles);

    std::uint32_t count = 0;
    for (std::size_t a = 0; a < pages.size(); ++a) {
        std::vector<std::size_t> members;
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (rectangles[c].page == static_cast<std::int32_t>(a))
                members.push_back(c);
        // Empty pages do not raise count, so the atlas names stay consecutive.
        if (members.empty())
            continue;
        const std::uint32_t w = std::max<std::uint32_t>(pages[a].width, 1);
        const std::uint32_t h = std::max<std::uint32_t>(pages[a].height, 1);
        const std::uint32_t bpp = pages[a].key;
        // An atlas for a single texture is only worthwhile if it has fewer pixels than the source.
        // A 256 x 256 page (65536) is skipped for a 300 x 200 texture (60000) but kept for a 512 x
        // 512 one. forceAtlasing turns this test off. The products are taken in 64 bits so that
        // they cannot wrap.
        if (members.size() == 1 && !forceAtlasing) {
            const TextureHeader only = headerOf(*candidates[members[0]].texture);
            if (std::uint64_t{w} * h >= std::uint64_t{only.width} * only.height)
                continue;
        }
        // Numbering continues from atlasCount, which is only read here; the caller learns from the
        // return value how many names were used.
        const std::wstring name = L"textureatlas_" + std::to_wstring(count + atlasCount);
        const std::uint32_t format = bpp == 1 ? 1u : bpp == 3 ? 3u : 4u;
        const std::uint64_t byteCount = texturePixelByteCount(w, h, format);
        std::unique_ptr<std::uint8_t[]> pixels(allocateZeroed(byteCount));

        std::vector<AtlasPlacement> made;
        std::vector<AtlasMemberReport> reports;
        for (std::size_t m : members) {
            const CopyResult copy = copyIntoAtlas(scaled[m], candidates[m].box, rectangles[m], w, bpp, pixels.get());
            made.push_back(copy.placement);
            const TextureHeader source = headerOf(*candidates[m].texture);
            const TextureHeader scaledHeader = headerOf(*scaled[m]);
            reports.push_back({candidates[m].texture->getName(),
                               {source.width, source.height},
                               {scaledHeader.width, scaledHeader.height},
                               scaled[m] != candidates[m].texture,
                               {copy.placement.x, copy.placement.y},
                               copy.copied});
        }
        if (callbacks != nullptr)
            reportAtlas(*callbacks, name, w, h, bpp, reports);
        // The atlas texture is named by the memory URI with the atlas name in its query. The
        // unique pointer must still own the pixels up to the release below, so that an exception
        // in either step frees them.
        const auto uri = moxx::URIUtils::addQuery(moxx::URIUtils::createMemoryURI(pixels.get(), byteCount, L".raw"),
                                                  moxx::URI::QUERY_TEXTURE_NAME, name);
        auto atlas = std::make_shared<SimpleTexture>(uri->getWideString(), w, h, format, pixels.get());
        pixels.release();
        // The atlas handle can be set only now, since the texture did not exist while the members
        // were copied. A source texture used by several candidates collects one entry for each of
        // them placed in an atlas.
        for (std::size_t k = 0; k < members.size(); ++k) {
            made[k].atlas = atlas;
            placed[candidates[members[k]].texture].push_back(made[k]);
        }
        ++count;
    }
    return count;
}

} // namespace util
