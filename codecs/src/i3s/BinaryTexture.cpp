/*
 * Packs the textures of a node's materials into one atlas per texture role and writes each atlas
 * image in two encodings. The constructor does all the planning: it draws the id, collects the
 * items, derives their views and computes the layout. The query methods and the JSON definition
 * then only read that result, and pixels are produced no earlier than in serialize. The node is
 * held by plain pointer and is used again after construction, so it must outlive this object.
 */
#include "i3s/BinaryTexture.h"

#include "i3s/LevelOfDetail.h"
#include "i3s/OrderedDraws.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include "common/TextureExport.h"
#include "common/atlas/AtlasReports.h"
#include "mox/OutputCallbacks.h"
#include "moxx/Texture.h"
#include "util/common/StringUtils.h"

#include <stdexcept>

namespace i3s {

namespace TA = common::TextureAtlas;

namespace {

// Slot, first file, second file.
struct SlotFiles {
    // Null only for the colour slot, whose first file name depends on the chosen encoding.
    const wchar_t* first;
    const wchar_t* second;
};
// Indexed by texture type. The row with the null name has to be the DIFFUSE one, since
// textureFiles appends the first name of every other row to the folder.
const SlotFiles SLOT_FILES[TA::TYPE_COUNT] = {{nullptr, L"0_0_1.bin.dds"},
                                              {L"0_0_3.png", L"0_0_4.dds"},
                                              {L"0_0_6.png", L"0_0_7.dds"},
                                              {L"0_0_9.png", L"0_0_10.dds"}};

// Anything other than PNG counts as JPEG, the same rule textureFiles uses for the file name.
const char* encodingType(std::int32_t colorEncoding) {
    return colorEncoding == BinaryTexture::PNG ? "image/png" : "image/jpeg";
}

// Runs the encoder that belongs to the format and returns its output as an owned copy; the path
// serves only the error message.
std::vector<std::uint8_t> encodeToMemory(const std::shared_ptr<moxx::Texture>& image, std::uint8_t format,
                                         const std::wstring& path) {
    const std::wstring& encoderId = common::textureEncoderIDForFormat(format);
    // The object comes from a factory and is released through destroy, also when the encoder
    // throws.
    const std::unique_ptr<mox::MemoryOutputCallbacks, void (*)(mox::MemoryOutputCallbacks*)> memory(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_NATIVE, nullptr),
        [](mox::MemoryOutputCallbacks* m) { m->destroy(); });
    common::encodeTexture(image, encoderId, *memory, L"dummy.jpg", 0);
    std::size_t size = 0;
    const std::uint8_t* block = memory->getNumBlocks() > 0 ? memory->getBlock(0, &size) : nullptr;
    // An encoder that wrote nothing must not leave an empty file behind as if it succeeded.
    if (block == nullptr || size == 0)
        throw std::runtime_error("texture encoder '" + util::StringUtils::toUTF8(encoderId) + "' wrote nothing for '" +
                                 util::StringUtils::toUTF8(path) + "'");
    // The block belongs to the memory object, which is destroyed on return, so the bytes must be
    // copied out.
    return std::vector<std::uint8_t>(block, block + size);
}

} // namespace

std::string textureImageId(std::uint32_t width, std::uint32_t height, std::uint64_t textureId) {
    // The widening casts come before the shifts, as 32-bit operands could not be shifted that far.
    // The parts stay separate while height is below 4096, width below 65536 and the id below 2^32.
    // For 1024 x 512 and id 5 the result is 1170938102139584517.
    const std::uint64_t id =
        (std::uint64_t{1} << 60) + (std::uint64_t{width} << 44) + (std::uint64_t{height} << 32) + textureId;
    return std::to_string(id);
}

BinaryTexture::BinaryTexture(TreeNode* node, std::vector<MaterialTextureRecord> summary, std::int32_t colorEncoding,
                             OrderedDraws& draws)
    : node(node), id(0), materials(std::move(summary)), colorEncoding(colorEncoding) {
    draws.resourceId(id);
    // Reads the member, because summary has already been moved from.
    for (const MaterialTextureRecord& r : materials)
        atlas.items.push_back({r.material, r.uvBox, r.scale, static_cast<double>(r.count)});
    atlas.views = TA::createItemViews(atlas.items);
    TA::SingleAtlasPacker packer;
    packer.margin = 22;
    packer.minCellSize = 32;
    packer.minTextureSize = 10;
    packer.maxAtlasSize = 2048;
    // Leaves room for one margin: 2026 + 22 = 2048, the atlas limit.
    packer.maxTextureSize = 2048 - 22;
    packer.texelSize = geometricError(*node);
    std::vector<TA::PackedAtlas> packed = packer.pack(atlas.views);
    // Without a packed atlas the layout keeps its default state.
    if (!packed.empty())
        atlas.layout = std::move(packed.front());
}

std::int32_t BinaryTexture::getColorKind() const {
    if (!isSlotUsed(TA::DIFFUSE))
        return 0;
    // A view may be null and is then skipped. One RGBA8 view is enough for 2, since all materials
    // share the same colour atlas.
    for (const TA::ViewPtr& v : atlas.views.views[TA::DIFFUSE])
        if (v && v->getFormat() == moxx::Texture::RGBA8)
            return 2;
    return 1;
}

AtlasPlacements BinaryTexture::getAtlasPlacements() const {
    // The map orders materials by the store's comparator, so lookups follow the store's idea of
    // equal materials.
    AtlasPlacements placements(node->store->getMaterialComparator());
    for (const TA::TextureTransform& t : TA::createTextureTransforms(atlas.items, atlas.views, atlas.layout))
        placements.emplace(t.material, t);
    return placements;
}

void BinaryTexture::writeTextureDefinitions(JsonWriter& json) const {
    // Writes an explicit null, so that the call yields exactly one JSON value in either case.
    if (!isSlotUsed(TA::DIFFUSE)) {
        json.Null();
        return;
    }
    json.StartObject();
    json.Key(std::to_string(id).c_str());
    json.StartObject();
    const std::string type = encodingType(colorEncoding);
    json.Key("encoding");
    json.StartArray();
    json.String(type.c_str());
    json.String("image/vnd-ms.dds");
    json.EndArray();
    json.Key("wrap");
    json.StartArray();
    json.String("repeat");
    json.String("repeat");
    json.EndArray();
    json.Key("atlas");
    json.Bool(true);
    writeString(json, "uvSet", "uv0");
    // Follows the file encoding and not getColorKind: JPEG carries no alpha, so a PNG atlas is
    // declared rgba even if its views are opaque.
    writeString(json, "channels", type.find("jpeg") != std::string::npos ? "rgb" : "rgba");
    const auto [w, h] = slotPixelSize(TA::DIFFUSE);
    json.Key("images");
    json.StartArray();
    json.StartObject();
    writeString(json, "id", textureImageId(w, h, id));
    json.Key("size");
    json.Uint(h);
    json.Key("pixelInWorldUnits");
    json.Int(1);
    json.Key("href");
    // Same order as the encodings above: first the JPEG or PNG image, then the DDS one.
    json.StartArray();
    json.String("../textures/0");
    json.String("../textures/0_0_1");
    json.EndArray();
    json.EndObject();
    json.EndArray();
    json.EndObject();
    json.EndObject();
}

std::array<std::pair<std::uint8_t, std::wstring>, 2>
BinaryTexture::textureFiles(const std::wstring& folder, std::size_t slot, std::int32_t colorEncoding) {
    // With PNG the colour files are 0.bin and 0_0_1.bin.dds, otherwise 0.jpg and 0_0_1.bin.dds.
    if (slot == TA::DIFFUSE)
        return {{{static_cast<std::uint8_t>(colorEncoding), folder + (colorEncoding == PNG ? L"0.bin" : L"0.jpg")},
                 {DDS, folder + SLOT_FILES[slot].second}}};
    return {{{PNG, folder + SLOT_FILES[slot].first}, {DDS, folder + SLOT_FILES[slot].second}}};
}

void BinaryTexture::serialize(Writer& writer) {
    const TA::AtlasTextures images = TA::createAtlasTextures(atlas.layout, atlas.views, atlas.items, false, L"");
    const std::wstring folder = node->getFolder() + L"textures/";
    // Indexed by slot like the images, so that the second loop can pair each atlas with its own
    // reports.
    std::array<ReportList, TA::TYPE_COUNT> reports;
    if (writer.reportsEnabled()) {
        std::array<TA::ReportBuilder, TA::TYPE_COUNT> builders = TA::createReports(images);
        for (std::size_t k = 0; k < TA::TYPE_COUNT; ++k) {
            // A slot without a builder keeps an empty list.
            if (!builders[k])
                continue;
            const auto files = textureFiles(folder, k, colorEncoding);
            builders[k]->setString(L"Texture Paths", (files[0].second + L", " + files[1].second).c_str());
            ReportRecord record;
            record.contentType = 3;
            record.attributes = shareAttributeMap(builders[k]->createAttributeMap());
            reports[k].push_back(std::move(record));
        }
    }
    for (std::size_t k = 0; k < TA::TYPE_COUNT; ++k) {
        const std::shared_ptr<moxx::Texture>& image = images.textures[k];
        if (!image || !image->isValid())
            continue;
        const auto files = textureFiles(folder, k, colorEncoding);
        for (std::size_t f = 0; f < 2; ++f) {
            const std::vector<std::uint8_t> bytes = encodeToMemory(image, files[f].first, files[f].second);
            // The reports go with the first file only; attaching them to the DDS file too would
            // record the same atlas twice.
            writer.writeBinary(files[f].second, bytes.data(), bytes.size(), files[f].first == DDS,
                               f == 0 ? reports[k] : ReportList{});
        }
    }
}

} // namespace i3s
