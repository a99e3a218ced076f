// Generates one building from a rule package on an L-shaped footprint and writes it as GLB:
//   mox_consumer PACKAGE.lmp RULE_KEY START_RULE OUT_DIR
// Exit codes: 0 generated, 1 a library call failed, 2 usage, 3 generate errors.
#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "mox/Resources.h"
#include "mox/StringUtils.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

struct Destroy {
    void operator()(const mox::Object* object) const { object->destroy(); }
};
template <typename T> using Owned = std::unique_ptr<T, Destroy>;

// The library's own conversions, by its protocol: ask for the size, then convert.
template <typename Out, typename In, typename Convert> std::basic_string<Out> convert(const In* text, Convert fn) {
    std::size_t size = 0;
    fn(text, static_cast<Out*>(nullptr), &size, nullptr);
    std::vector<Out> buffer(size + 1);
    size = buffer.size();
    fn(text, buffer.data(), &size, nullptr);
    return buffer.data();
}
std::wstring widen(const std::string& utf8) { return convert<wchar_t>(utf8.c_str(), mox::StringUtils::toUTF16FromUTF8); }
std::wstring fileURI(const std::string& path) {
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
    return L"file:" + widen(convert<char>(absolute.c_str(), mox::StringUtils::percentEncode));
}

int fail(const char* what, mox::Status status) {
    std::fprintf(stderr, "%s: %s\n", what, mox::getStatusDescription(status));
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PACKAGE.lmp RULE_KEY START_RULE OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::wstring ruleKey = widen(argv[2]), startRule = widen(argv[3]), out = widen(argv[4]);
    const wchar_t* plugins[] = {L"" MOX_PLUGIN_DIR}; // the installed plug-ins (Mox_PLUGIN_DIR)
    mox::Status status = mox::STATUS_OK;
    Owned<const mox::Object> library(mox::init(plugins, 1, mox::LOG_WARNING, &status));
    if (!library)
        return fail("init", status);

    Owned<const mox::ResolveMap> package(mox::createResolveMap(fileURI(argv[1]).c_str(), nullptr, &status));
    if (!package)
        return fail("reading the rule package", status);

    const double coords[] = {0, 0, 0, 0, 0, 20, 10, 0, 20, 10, 0, 10, 20, 0, 10, 20, 0, 0}; // x, y, z
    const std::uint32_t indices[] = {0, 1, 2, 3, 4, 5}, faceCounts[] = {6};
    Owned<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
    Owned<const mox::AttributeMap> ruleAttributes(attributes->createAttributeMap()); // the rule's defaults
    Owned<mox::InitialShapeBuilder> shapeBuilder(mox::InitialShapeBuilder::create());
    status = shapeBuilder->setGeometry(coords, 18, indices, 6, faceCounts, 1, nullptr, 0);
    if (status == mox::STATUS_OK)
        status = shapeBuilder->setAttributes(ruleKey.c_str(), startRule.c_str(), 0, L"lot", ruleAttributes.get(),
                                             package.get());
    Owned<const mox::InitialShape> shape(shapeBuilder->createInitialShape(&status));
    if (!shape)
        return fail("making the initial shape", status);

    const wchar_t* encoders[] = {L"com.vorn.mox.codecs.GLTFEncoder"};
    Owned<const mox::EncoderInfo> gltf(mox::createEncoderInfo(encoders[0], &status));
    if (!gltf)
        return fail("the glTF encoder", status);
    Owned<mox::AttributeMapBuilder> options(mox::AttributeMapBuilder::create());
    options->setString(L"baseName", L"building");
    options->setString(L"outputFormat", L"GLTF_GLB_WITH_SINGLE_BUFFER");
    Owned<const mox::AttributeMap> requested(options->createAttributeMap());
    const mox::AttributeMap* validated = nullptr;
    if ((status = gltf->createValidatedOptionsAndStates(requested.get(), &validated)) != mox::STATUS_OK)
        return fail("the glTF options", status);
    Owned<const mox::AttributeMap> gltfOptions(validated);

    // Files below OUT_DIR; generate errors go to its "generate_errors.txt", one a line.
    Owned<mox::FileOutputCallbacks> files(
        mox::FileOutputCallbacks::create(out.c_str(), mox::SimpleOutputCallbacks::SE_UTF8, L"generate_errors.txt", &status));
    if (!files)
        return fail("the output folder", status);
    Owned<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    const mox::InitialShape* shapes[] = {shape.get()};
    const mox::AttributeMap* encoderOptions[] = {gltfOptions.get()};
    status = mox::generate(shapes, 1, nullptr, encoders, 1, encoderOptions, files.get(), cache.get(), nullptr, nullptr);
    files.reset(); // closes the error log
    if (status != mox::STATUS_OK)
        return fail("generate", status);

    // "Ok." says that generation ran to its end: a rule that failed for a shape is reported to
    // the callbacks' generateError (here: written to the error log) while the status stays Ok.
    std::ifstream log(std::filesystem::path(argv[4]) / "generate_errors.txt");
    std::size_t errors = 0;
    for (std::string line; std::getline(log, line); ++errors)
        std::fprintf(stderr, "generate error: %s\n", line.c_str());
    std::printf("generate: Ok, %zu generate errors\n", errors);
    return errors == 0 ? 0 : 3;
}
