#pragma once

#include "moxx/Decoder.h"

#include <set>
#include <string>

// Turns a glTF 2.0 asset (".gltf" text or ".glb") into one geometry: every triangle primitive
// once per place where the node hierarchy of any scene puts it, in the asset's frame, with
// its material translated. Points, lines, skins, animations, cameras and morph targets are
// ignored.
class GLTFDecoder final : public moxx::GeometryDecoder {
public:
    GLTFDecoder();
    ~GLTFDecoder() override;

    void decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache* cache,
                const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring& warnings) override;

    // The glTF extensions that an asset may require: built once, only read afterwards.
    static const std::set<std::string>& supportedExtensions();
};
