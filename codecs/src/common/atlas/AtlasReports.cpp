/*
 * Turns a finished atlas into one attribute map per atlas texture, listing which source texture
 * went where. createReports gathers a TextureInfo per transform and type, and writeReport turns
 * each type's list into attributes, taking the multi-texture columns from the table in
 * reportColumns. Positions and sizes are rebuilt from the transforms' fractions and the size of
 * the atlas texture at hand, so they are right for a type whose texture is smaller than the
 * layout.
 */
#include "common/atlas/AtlasReports.h"

#include "moxx/Material.h"
#include "util/common/StaticInitGuard.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace common {

std::wstring formatPair(std::uint32_t a, std::uint32_t b, wchar_t separator) {
    return std::to_wstring(a) + separator + std::to_wstring(b);
}

namespace TextureAtlas {

namespace {

struct TextureInfo {
    std::wstring name;
    std::uint32_t width, height;
    double uMax, uMin, vMax, vMin, scaleU, offsetU, scaleV, offsetV;
};

using Formatter = std::function<std::wstring(const moxx::Texture&, const TextureInfo&)>;

std::uint32_t rounded(double v) {
    return static_cast<std::uint32_t>(std::round(v));
}

// A map, so writeReport writes the columns in order of their names. Patch figures are fractions of
// the atlas side: uMin 0.25 on a 1024 pixel wide atlas gives 256.
const std::map<std::wstring, Formatter>& reportColumns() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::map<std::wstring, Formatter> columns = {
        {L"Patch Position",
         [](const moxx::Texture& a, const TextureInfo& i) {
             return formatPair(rounded(a.getWidth() * i.uMin), rounded(a.getHeight() * i.vMin), L',');
         }},
        {L"Patch Size",
         [](const moxx::Texture& a, const TextureInfo& i) {
             return formatPair(rounded(a.getWidth() * (i.uMax - i.uMin)), rounded(a.getHeight() * (i.vMax - i.vMin)),
                               L'x');
         }},
        {L"Source Size", [](const moxx::Texture&, const TextureInfo& i) { return formatPair(i.width, i.height, L'x'); }},
        {L"Source Texture Name", [](const moxx::Texture&, const TextureInfo& i) { return i.name; }},
    };
    return columns;
}

const wchar_t* typeName(std::size_t type) {
    switch (type) {
    case DIFFUSE: return L"Diffuse";
    case ROUGHNESS_METALLIC: return L"Occlusion-Roughness-Metallic";
    case EMISSIVE: return L"Emissive";
    case NORMAL: return L"Normal";
    default: throw "Unknown texture type.";
    }
}

void writeReport(mox::AttributeMapBuilder& b, const moxx::Texture& atlas, const std::vector<TextureInfo>& infos,
                 std::size_t type) {
    b.setString(L"Type", typeName(type));
    b.setString(L"Atlas Size", formatPair(atlas.getWidth(), atlas.getHeight(), L'x').c_str());
    // A single source gets plain strings and no patch position or size. With no sources at all the
    // count is 0 and the columns are empty arrays.
    if (infos.size() == 1) {
        b.setString(L"Source Texture Name", infos[0].name.c_str());
        b.setString(L"Source Size", formatPair(infos[0].width, infos[0].height, L'x').c_str());
        return;
    }
    b.setInt(L"Subtexture Count", static_cast<std::int32_t>(infos.size()));
    for (const auto& [column, format] : reportColumns()) {
        std::vector<std::wstring> texts;
        for (const TextureInfo& info : infos)
            texts.push_back(format(atlas, info));
        // Pointers are taken only once texts is complete, since a growing vector may move its
        // strings and leave earlier c_str() results dangling.
        std::vector<const wchar_t*> pointers;
        for (const auto& t : texts)
            pointers.push_back(t.c_str());
        b.setStringArray(column.c_str(), pointers.data(), pointers.size());
    }
}

} // namespace

std::array<ReportBuilder, TYPE_COUNT> createReports(const AtlasTextures& atlas) {
    std::array<std::vector<TextureInfo>, TYPE_COUNT> infos;
    // Entries follow the order of the transforms, so index i means the same source in each column.
    // The views are made anew from the material, so Source Size is the size before any cut to the
    // UV box.
    for (const TextureTransform& t : atlas.transforms) {
        const MaterialViews views = createMaterialViews(*t.material);
        for (std::size_t type = 0; type < TYPE_COUNT; ++type)
            infos[type].push_back({views[type]->getName(), views[type]->getWidth(), views[type]->getHeight(), t.uMax,
                                   t.uMin, t.vMax, t.vMin, t.scaleU, t.offsetU, t.scaleV, t.offsetV});
    }
    std::array<ReportBuilder, TYPE_COUNT> reports;
    for (std::size_t type = 0; type < TYPE_COUNT; ++type) {
        // A type without an atlas texture keeps its default-constructed builder; callers have to
        // test for it.
        if (!atlas.textures[type])
            continue;
        reports[type] = ReportBuilder(mox::AttributeMapBuilder::create());
        writeReport(*reports[type], *atlas.textures[type], infos[type], type);
    }
    return reports;
}

} // namespace TextureAtlas
} // namespace common
