#pragma once

#include "core/moxx/encoders/CoreEncoderBase.h"

#include <cstdint>
#include <functional>
#include <vector>

// Adds the shapes of each initial shape to the occlusion set of an occluder-only request and
// keeps the handle under which the set holds them, one per initial shape (0 until set).
class OcclusionEncoder : public CoreEncoderBase {
public:
    OcclusionEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~OcclusionEncoder() override;

    // undefined
    mox::ContentType getContentType() const override;
    // One handle per initial shape of the request; handles already held keep their values.
    void init(moxx::GenerateContext& context) override;
    // Adds the tree of initial shape i to the request's target set as one model and keeps its
    // handle; nothing without a target set.
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    // Nothing to finish.
    void finish(moxx::GenerateContext& context) override;

    // Stores the handle that prepare returns as the handle of initial shape i. A failure goes to
    // the error handling and leaves the entry as it was.
    void storeOccluderHandle(std::size_t initialShapeIndex, const std::function<std::uint64_t()>& prepare);

    const std::vector<std::uint64_t>& getOcclusionHandles() const { return handles; }

private:
    std::vector<std::uint64_t> handles;
};
