/*
 * Turns atlas results into attribute maps and sends them to the callbacks as texture statistics.
 * Each report gathers its columns as parallel string arrays, in which one position describes one
 * texture, fills a builder with them and passes it to logTextureStats.
 */
#include "util/materials/TextureAtlasReports.h"

#include "mox/AttributeMap.h"
#include "mox/OutputCallbacks.h"
#include "moxx/MOXUtils.h"

namespace util {

namespace {

using Builder = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

void setStrings(mox::AttributeMapBuilder& builder, const wchar_t* key, const std::vector<std::wstring>& values) {
    // These pointers borrow the text of values, so values must stay unchanged until setStringArray
    // returns.
    std::vector<const wchar_t*> pointers;
    pointers.reserve(values.size());
    for (const std::wstring& value : values)
        pointers.push_back(value.c_str());
    builder.setStringArray(key, pointers.data(), pointers.size());
}

// Joins the two numbers with a space: (256, 128) becomes "256 128".
template <typename T> std::wstring pairText(const std::pair<T, T>& p) {
    return std::to_wstring(p.first) + L" " + std::to_wstring(p.second);
}

void logTextureStats(mox::SimpleOutputCallbacks& callbacks, mox::AttributeMapBuilder& builder) {
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> map(builder.createAttributeMapAndReset());
    callbacks.logStats(0, nullptr, 0, mox::CT_TEXTURE, map.get());
}

} // namespace

void reportRejectedTextures(mox::SimpleOutputCallbacks& callbacks,
                            const std::map<std::shared_ptr<const Texture>, std::uint32_t>& rejected) {
    static const wchar_t* const reasonNames[3] = {L"uv range", L"layer trafo", L"texture format"};
    std::vector<std::wstring> names, reasons;
    // Names and reasons get one entry per texture, which keeps the two columns aligned. The
    // textures are dereferenced, so the map must hold no null key.
    for (const auto& [texture, bits] : rejected) {
        names.push_back(texture->getName());
        std::wstring text;
        // Bit b selects reasonNames[b]: bits 5 (1 + 4) give "uv range; texture format". Higher
        // bits are ignored, and a value of 0 gives an empty reason.
        for (int b = 0; b < 3; ++b) {
            if ((bits & (1u << b)) == 0)
                continue;
            if (!text.empty())
                text += L"; ";
            text += reasonNames[b];
        }
        reasons.push_back(text);
    }
    const Builder builder(mox::AttributeMapBuilder::create());
    builder->setInt(L"Textures not added to atlas: ", static_cast<std::int32_t>(rejected.size()));
    setStrings(*builder, L"Name", names);
    setStrings(*builder, L"Reason", reasons);
    logTextureStats(callbacks, *builder);
}

void reportAtlas(mox::SimpleOutputCallbacks& callbacks, const std::wstring& atlasName, std::uint32_t width,
                 std::uint32_t height, std::uint32_t bytesPerPixel, const std::vector<AtlasMemberReport>& members) {
    std::vector<std::wstring> names, sources, scaled, positions, sizes;
    bool anyCut = false, anyScaled = false;
    for (const AtlasMemberReport& m : members) {
        names.push_back(m.name);
        sources.push_back(pairText(m.sourceSize));
        scaled.push_back(pairText(m.scaledSize));
        positions.push_back(pairText(m.position));
        sizes.push_back(pairText(m.sizeInAtlas));
        // One member whose size in the atlas differs from its source size is enough to show the
        // source column for all members. The scaled column depends on the scaled flag alone, not
        // on comparing sizes.
        anyCut = anyCut || m.sourceSize != m.sizeInAtlas;
        anyScaled = anyScaled || m.scaled;
    }
    const Builder builder(mox::AttributeMapBuilder::create());
    // Three members on a 1024 x 512 page with 3 bytes per pixel read "3 textures, size
    // 1024x512x3". The atlas name is the key of this entry.
    const std::wstring summary = std::to_wstring(members.size()) + L" textures, size " + std::to_wstring(width) + L"x" +
                                 std::to_wstring(height) + L"x" + std::to_wstring(bytesPerPixel);
    builder->setString(atlasName.c_str(), summary.c_str());
    setStrings(*builder, L"Name", names);
    // An optional column is either left out or written for every member, so its positions still
    // match those of the names.
    if (anyCut)
        setStrings(*builder, L"Source size", sources);
    if (anyScaled)
        setStrings(*builder, L"Scaled size", scaled);
    setStrings(*builder, L"Pos in atlas", positions);
    setStrings(*builder, L"Size in atlas", sizes);
    logTextureStats(callbacks, *builder);
}

} // namespace util
