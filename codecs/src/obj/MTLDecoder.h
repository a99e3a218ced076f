#pragma once

#include "moxx/Decoder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace moxx {
class MaterialBuilder;
}

// Reads a Wavefront MTL library into one material per "newmtl", read word by word: a word that
// is no statement skips one character, so the next words of its line are read as statements.
// Textures are resolved relative to the library's key; a texture that does not resolve is a
// warning. Names are read as UTF-8.
class MTLDecoder final : public moxx::MaterialDecoder {
public:
    enum Statement : std::int32_t {
        NONE = 0,
        NEW_MATERIAL = 1,
        DIFFUSE = 2,
        AMBIENT = 3,
        SPECULAR = 4,
        SHININESS = 5,
        TRANSPARENCY = 6,
        DISSOLVE = 7,
        DIFFUSE_MAP = 8,
        AMBIENT_MAP = 9,
        SPECULAR_MAP = 10,
        BUMP = 11,
        OPACITY_MAP = 12,
    };
    enum Flavour { GENERAL_TEXTURE, BUMP_TEXTURE };

    MTLDecoder();
    ~MTLDecoder() override;

    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;

    // The file name of a texture statement's argument; its options are checked, not kept.
    static std::wstring readFileName(std::istream& stream, Flavour flavour);

private:
    void initKeywords();
    static void setTexture(mox::Cache* cache, moxx::MaterialBuilder& builder, const std::wstring& mtlKey,
                           const std::wstring& fileName, const moxx::ResolveMap* resolveMap,
                           const std::wstring& attributeKey, std::wstring& warnings);

    std::map<std::string, Statement> keywords;
};
