#pragma once

#include "moxx/Decoder.h"

// Reads an FBX file (binary 7.x or ASCII) into one geometry with one mesh per mesh node,
// converted to metres and to Y up.
class FBXDecoder final : public moxx::GeometryDecoder {
public:
    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;
};
