#include "moxx/GenerateContext.h"

#include "moxx/EncodeTasks.h"
#include "moxx/InitialShape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/ShapePreparation.h"

namespace moxx {

namespace {

std::vector<const InitialShape*> extensionViews(const mox::InitialShape* const* shapes, std::size_t count) {
    std::vector<const InitialShape*> views;
    views.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        views.push_back(shapes != nullptr ? dynamic_cast<const InitialShape*>(shapes[i]) : nullptr);
    return views;
}

} // namespace

GenerateContext::GenerateContext() = default;

GenerateContext::GenerateContext(const mox::InitialShape* const* shapes, const std::uint64_t* handles,
                                 std::size_t count, mox::Callbacks* callbacks, mox::Cache* cache,
                                 const std::vector<std::vector<const mox::OcclusionSet*>>& sets)
    : initialShapes(extensionViews(shapes, count)), callbacks(callbacks), cache(cache), occlusionSets(sets) {
    if (handles != nullptr)
        occlusionHandles.assign(handles, handles + count);
    else
        occlusionHandles.assign(count, 0);
    occlusionSets.resize(count);
}

GenerateContext::GenerateContext(const mox::InitialShape* const* shapes, std::size_t count, mox::Callbacks* callbacks,
                                 mox::Cache* cache, mox::OcclusionSet* target)
    : initialShapes(extensionViews(shapes, count)), occlusionHandles(count, 0), callbacks(callbacks), cache(cache),
      occlusionSets(count), targetOcclusionSet(target) {}

GenerateContext::~GenerateContext() = default;

EncodeTasks& GenerateContext::getEncodeTasks() {
    return EncodeTasks::onCallingThread();
}

void GenerateContext::prepareAhead(const std::shared_ptr<const ShapePreparation>&) {}

std::shared_ptr<void> GenerateContext::takePrepared(const ShapePreparation& preparation,
                                                    std::size_t initialShapeIndex) {
    const std::shared_ptr<LeafIterator> leaves = LeafIterator::create(*this, initialShapeIndex);
    return preparation.prepare(*leaves, initialShapeIndex);
}

ShapePreparation::ShapePreparation() = default;
ShapePreparation::~ShapePreparation() = default;

} // namespace moxx
