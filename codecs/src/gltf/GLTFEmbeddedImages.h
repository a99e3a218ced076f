#pragma once

// Images stored in the buffers of a glTF asset, made reachable as resources: the provider lists
// them as "img" + index entries whose values are "gltf" composite URIs over the GLB itself or
// the external buffer file; the adaptor reads such a URI's byte range back.

#include "moxx/ResolveMapProvider.h"
#include "moxx/StreamAdaptor.h"

#include <cstdint>
#include <string>
#include <utility>

class GLTFResolveMapProvider final : public moxx::ResolveMapProvider {
public:
    // Images that cannot be listed are skipped with a warning; status 1 for a container that is
    // neither ".glb" nor ".gltf".
    const mox::ResolveMap* createResolveMap(std::shared_ptr<moxx::URI> uri) const override;
};

class GLTFAdaptor final : public moxx::StreamAdaptor {
public:
    // A stream over a copy of the bytes the path "/offset/size/name" names inside the nested
    // URI: status 30 for a malformed path, 12 for a failed seek, 1 for a range the container
    // does not hold.
    std::istream* createStream(std::shared_ptr<moxx::URI> uri) override;
    void destroyStream(std::istream* stream) override;
};

// (offset, size) of "/offset/size/name": unsigned decimal numbers; StatusException 30 (with
// its error line) otherwise.
std::pair<std::int64_t, std::int64_t> parseEmbeddedResourcePath(const std::wstring& path);
