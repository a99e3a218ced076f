#include "moxx/GenerateContext.h"

#include "moxx/EncodeTasks.h"
#include "moxx/InitialShape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/ShapePreparation.h"

#include <cstddef>
#include <typeinfo>

namespace moxx {

namespace {

std::vector<const InitialShape*> extensionViews(const mox::InitialShape* const* shapes, std::size_t count) {
    std::vector<const InitialShape*> views(count, nullptr);
    if (shapes == nullptr)
        return views;
    // A cast across to the other interface walks the type's bases, about 50 ns a shape on the
    // request's thread before any worker starts; a request's shapes are nearly always of one
    // type, and within one complete type the two interfaces lie at a fixed distance.
    const std::type_info* lastType = nullptr;
    std::ptrdiff_t lastOffset = 0;
    bool lastCasts = false;
    for (std::size_t i = 0; i < count; ++i) {
        const mox::InitialShape* shape = shapes[i];
        if (shape == nullptr)
            continue;
        const std::type_info& type = typeid(*shape);
        if (lastType == nullptr || type != *lastType) {
            const auto* view = dynamic_cast<const InitialShape*>(shape);
            lastType = &type;
            lastCasts = view != nullptr;
            lastOffset = lastCasts ? reinterpret_cast<const char*>(view) - reinterpret_cast<const char*>(shape) : 0;
        }
        if (lastCasts)
            views[i] = reinterpret_cast<const InitialShape*>(reinterpret_cast<const char*>(shape) + lastOffset);
    }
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
