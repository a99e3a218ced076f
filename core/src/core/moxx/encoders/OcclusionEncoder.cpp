/*
 * Turns the shape tree of an initial shape into an occluder of the request's target set and keeps
 * the returned handle by index. init must size the handle list before encode fills an entry
 * through storeOccluderHandle.
 */
#include "core/moxx/encoders/OcclusionEncoder.h"

#include "generate/GenerateContextImpl.h"
#include "generate/PrepareOcclusion.h"
#include "generate/ShapeTree.h"
#include "moxx/GenerateContext.h"
#include "occlusion/OcclusionSetImpl.h"
#include "vm/DerivationContext.h"

OcclusionEncoder::OcclusionEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : CoreEncoderBase(id, options, callbacks) {}

OcclusionEncoder::~OcclusionEncoder() = default;

mox::ContentType OcclusionEncoder::getContentType() const {
    return mox::CT_UNDEFINED;
}

void OcclusionEncoder::init(moxx::GenerateContext& context) {
    handles.resize(context.getInitialShapeCount(), 0);
}

void OcclusionEncoder::encode(moxx::GenerateContext& context, std::size_t i) {
    auto* generate = dynamic_cast<GenerateContextImpl*>(&context);
    // A context of another type and a null target set both end as null here, and the entry then
    // keeps its value.
    auto* set = generate != nullptr ? dynamic_cast<OcclusionSetImpl*>(generate->getTargetOcclusionSet()) : nullptr;
    if (set == nullptr)
        return;
    storeOccluderHandle(i, [&] {
        const std::shared_ptr<ShapeTree> tree = generate->getShapeTree(i);
        return prepareInterOcclusion(*tree, *set->getInterOccluder(), tree->derivationContext->initialShapeName);
    });
}

void OcclusionEncoder::finish(moxx::GenerateContext&) {}

void OcclusionEncoder::storeOccluderHandle(std::size_t i, const std::function<std::uint64_t()>& prepare) {
    runWithErrorHandling([&] {
        const std::uint64_t handle = prepare();
        // Written only after prepare has returned; at() throws into the error handling when i is
        // beyond the size set by init.
        handles.at(i) = handle;
    });
}
