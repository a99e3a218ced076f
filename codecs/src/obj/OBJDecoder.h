#pragma once

#include "moxx/Decoder.h"

#include <cstdint>
#include <map>
#include <string>

// Reads Wavefront OBJ text into one geometry with one mesh per group. Statements are read word
// by word: "v", "vt", "vn", "f"/"fo", "g", "usemtl" and "mtllib" act; every other word does
// nothing, so the words after it on its line are read as statements. Each mesh gets only the
// coordinates its faces use, renumbered in order of first use.
class OBJDecoder final : public moxx::GeometryDecoder {
public:
    enum Statement : std::int32_t {
        NONE = 0,
        VERTEX = 1,
        TEXCOORD = 2,
        NORMAL = 3,
        FACE = 4,
        MATERIAL_LIBRARY = 5,
        USE_MATERIAL = 6,
        GROUP = 7,
        SMOOTHING = 8,
        OBJECT = 9,
    };

    OBJDecoder();
    ~OBJDecoder() override;

    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;

private:
    void initKeywords();

    std::map<std::string, Statement> keywords;
};
