#include "gltf/GLTFFactories.h"

#include "common/CodecIcons.h"
#include "gltf/GLTFDecoder.h"
#include "moxx/FileExtensions.h"

namespace {

const std::wstring& decoderId() {
    static const std::wstring text = L"com.vorn.mox.codecs.GLTFDecoder";
    return text;
}
const std::wstring& decoderName() {
    static const std::wstring text = L"Khronos glTF Decoder";
    return text;
}
const std::wstring& decoderDescription() {
    static const std::wstring text = L"Decodes geometry from the glTF format.";
    return text;
}

} // namespace

GLTFDecoderFactory::GLTFDecoderFactory()
    : moxx::DecoderFactory(mox::CT_GEOMETRY, decoderId(), decoderName(), decoderDescription(), moxx::FileExtensions(std::vector<std::wstring>{L".glb", L".gltf"}),
                           common::icons::GLTF_ICON, HAS_EMBEDDED_RESOURCES) {}
GLTFDecoderFactory::~GLTFDecoderFactory() = default;
moxx::Extension* GLTFDecoderFactory::create() {
    return new GLTFDecoder();
}
const std::wstring& GLTFDecoderFactory::getID() const {
    return decoderId();
}
const std::wstring& GLTFDecoderFactory::getName() const {
    return decoderName();
}
const std::wstring& GLTFDecoderFactory::getDescription() const {
    return decoderDescription();
}
mox::ContentType GLTFDecoderFactory::getContentType() const {
    return mox::CT_GEOMETRY;
}
