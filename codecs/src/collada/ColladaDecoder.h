#pragma once

#include "moxx/Decoder.h"

// Reads a COLLADA 1.4.x or 1.5.0 document into one geometry: a mesh per geometry instance of
// the scene, placed by its node transforms, the unit and the up axis (output Y up, metres), with
// common-profile materials and the asset's "Townforge" extra attributes. The loader reads the
// document twice: the first load collects what the second needs to look up.
class ColladaDecoder final : public moxx::GeometryDecoder {
public:
    ColladaDecoder();
    ~ColladaDecoder() override;

    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;
};
