// Generates the sample building on an L-shaped footprint and writes it as OBJ below OUT:
// mox_consumer RULE.lbc OUT (ASCII paths, OUT an existing folder). Exits with the status of the
// first call that fails.
#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"

#include <cstdio>
#include <memory>
#include <string>

struct Destroy {
    void operator()(const mox::Object* object) const { object->destroy(); }
};
template <typename T> using Owned = std::unique_ptr<T, Destroy>;

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::string rule = argv[1], out = argv[2];
    const wchar_t* plugins[] = {L"" MOX_PLUGIN_DIR};
    mox::Status status = mox::STATUS_OK;
    Owned<const mox::Object> library(mox::init(plugins, 1, mox::LOG_ERROR, &status));
    if (!library)
        return status;
    Owned<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    mapBuilder->addEntry(L"building.lbc", (L"file:" + std::wstring(rule.begin(), rule.end())).c_str(), 0);
    Owned<const mox::ResolveMap> map(mapBuilder->createResolveMap(&status));
    Owned<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    Owned<const mox::AttributeMap> ruleAttributes(builder->createAttributeMap());
    builder->setString(L"baseName", L"footprint");
    Owned<const mox::AttributeMap> requested(builder->createAttributeMap());
    const wchar_t* encoders[] = {L"com.vorn.mox.codecs.OBJEncoder"};
    Owned<const mox::EncoderInfo> obj(mox::createEncoderInfo(encoders[0], &status));
    const mox::AttributeMap* validated = nullptr;
    if (!obj || (status = obj->createValidatedOptionsAndStates(requested.get(), &validated)) != mox::STATUS_OK)
        return status;
    Owned<const mox::AttributeMap> objOptions(validated);

    const double coords[] = {0, 0, 0, 0, 0, 20, 10, 0, 20, 10, 0, 10, 20, 0, 10, 20, 0, 0};
    const std::uint32_t indices[] = {0, 1, 2, 3, 4, 5}, faceCounts[] = {6};
    Owned<mox::InitialShapeBuilder> shapeBuilder(mox::InitialShapeBuilder::create());
    shapeBuilder->setGeometry(coords, 18, indices, 6, faceCounts, 1, nullptr, 0);
    shapeBuilder->setAttributes(L"building.lbc", L"Lot", 0, L"footprint", ruleAttributes.get(), map.get());
    Owned<const mox::InitialShape> shape(shapeBuilder->createInitialShape(&status));
    Owned<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    Owned<mox::FileOutputCallbacks> files(mox::FileOutputCallbacks::create(
        std::wstring(out.begin(), out.end()).c_str(), mox::SimpleOutputCallbacks::SE_UTF8, L"", &status));
    if (!shape || !files)
        return status;
    const mox::InitialShape* shapes[] = {shape.get()};
    const mox::AttributeMap* encoderOptions[] = {objOptions.get()};
    status = mox::generate(shapes, 1, nullptr, encoders, 1, encoderOptions, files.get(), cache.get(), nullptr, nullptr);
    std::printf("generate: %s\n", mox::getStatusDescription(status));
    return status;
}
