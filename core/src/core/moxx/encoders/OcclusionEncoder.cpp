#include "core/moxx/encoders/OcclusionEncoder.h"

#include "moxx/GenerateContext.h"

OcclusionEncoder::OcclusionEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : CoreEncoderBase(id, options, callbacks) {}

OcclusionEncoder::~OcclusionEncoder() = default;

mox::ContentType OcclusionEncoder::getContentType() const {
    return mox::CT_UNDEFINED;
}

void OcclusionEncoder::init(moxx::GenerateContext& context) {
    handles.resize(context.getInitialShapeCount(), 0);
}

void OcclusionEncoder::finish(moxx::GenerateContext&) {}

void OcclusionEncoder::storeOccluderHandle(std::size_t i, const std::function<std::uint64_t()>& prepare) {
    runWithErrorHandling([&] {
        const std::uint64_t handle = prepare();
        handles.at(i) = handle;
    });
}
