#include "collada/ColladaFactories.h"

#include "collada/ColladaDecoder.h"
#include "common/CodecIcons.h"
#include "moxx/FileExtensions.h"

namespace {

const std::wstring& decoderId() {
    static const std::wstring text = L"com.vorn.mox.codecs.ColladaDecoder";
    return text;
}
const std::wstring& decoderName() {
    static const std::wstring text = L"COLLADA 1.4.1/1.5.x Decoder";
    return text;
}
const std::wstring& decoderDescription() {
    static const std::wstring text = L"Decodes geometry in COLLADA DAE format.";
    return text;
}

} // namespace

ColladaDecoderFactory::ColladaDecoderFactory()
    : moxx::DecoderFactory(mox::CT_GEOMETRY, decoderId(), decoderName(), decoderDescription(),
                           moxx::FileExtensions(L".dae"), common::icons::COLLADA_ICON, NO_EMBEDDED_RESOURCES) {}
ColladaDecoderFactory::~ColladaDecoderFactory() = default;
moxx::Extension* ColladaDecoderFactory::create() {
    return new ColladaDecoder();
}
const std::wstring& ColladaDecoderFactory::getID() const {
    return decoderId();
}
const std::wstring& ColladaDecoderFactory::getName() const {
    return decoderName();
}
const std::wstring& ColladaDecoderFactory::getDescription() const {
    return decoderDescription();
}
mox::ContentType ColladaDecoderFactory::getContentType() const {
    return mox::CT_GEOMETRY;
}
