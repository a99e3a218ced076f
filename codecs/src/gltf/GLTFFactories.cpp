/*
 * Supplies the identities and URI tests under which the glTF decoder, encoder, resolve map
 * provider and stream adaptor are offered. Three of the factories pass fixed texts to their
 * singleton bases, while the encoder factory is built from one assembled description that also
 * carries its option handling. The two canHandleURI tests divide the URIs: the provider goes by
 * file extension, the adaptor by the scheme of a composite URI.
 */
#include "gltf/GLTFFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "gltf/GLTFDecoder.h"
#include "gltf/GLTFEmbeddedImages.h"
#include "moxx/FileExtensions.h"
#include "moxx/URI.h"

namespace {

// Each text is a function-local static, built at first use, so a factory constructed during the
// static initialisation of another translation unit still finds a finished string.
#define MOX_GLTF_TEXT(name, value)                                                                                     \
    const std::wstring& name() {                                                                                       \
        static const std::wstring text = value;                                                                        \
        return text;                                                                                                   \
    }
MOX_GLTF_TEXT(decoderId, L"com.vorn.mox.codecs.GLTFDecoder")
MOX_GLTF_TEXT(decoderName, L"Khronos glTF Decoder")
MOX_GLTF_TEXT(decoderDescription, L"Decodes geometry from the glTF format.")
MOX_GLTF_TEXT(providerId, L"com.vorn.mox.codecs.GLTFResolveMapProvider")
MOX_GLTF_TEXT(providerName, L"ResolveMapProvider for GLTF inline images")
MOX_GLTF_TEXT(providerDescription, L"Resolves URIs for GLTF embedded data.")
MOX_GLTF_TEXT(adaptorId, L"com.vorn.mox.adaptors.GLTFAdaptor")
MOX_GLTF_TEXT(adaptorName, L"GLTF Adaptor")
MOX_GLTF_TEXT(adaptorDescription, L"Resolves URIs within a glTF/bin or GLB resource.")
#undef MOX_GLTF_TEXT

} // namespace

GLTFDecoderFactory::GLTFDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, decoderId(), decoderName(), decoderDescription(),
                              moxx::FileExtensions(std::vector<std::wstring>{L".glb", L".gltf"}),
                              common::icons::GLTF_ICON, HAS_EMBEDDED_RESOURCES) {}

// Each call allocates a new factory and keeps no pointer to it, so ownership passes to the caller.
// The default options and annotations are handed over as functions to be called later, whereas the
// validator object is created at once.
GLTFEncoderFactory* GLTFEncoderFactory::buildEncoderInfo() {
    return new GLTFEncoderFactory(
        common::assembleEncoderInfo({.type = mox::CT_GEOMETRY,
                                     .id = L"com.vorn.mox.codecs.GLTFEncoder",
                                     .name = L"Khronos Group glTF",
                                     .description = L"Encodes geometry into the Khronos Group glTF 2.0 format.",
                                     .extensions = {L".glb", L".gltf"},
                                     .icon = common::icons::GLTF_ICON,
                                     .hasMerit = true,
                                     .shared = {.errorFallback = true, .annotateErrorFallback = true}},
                                    {.buildDefaults = GLTFEncoderOptions::buildDefaultOptions,
                                     .validator = std::make_shared<GLTFEncoderOptionsValidator>(),
                                     .annotate = GLTFEncoderOptions::annotateOptions}));
}

GLTFResolveMapProviderFactory::GLTFResolveMapProviderFactory()
    : ExtensionFactorySingleton(providerId(), providerName(), providerDescription()) {}

// A null URI is answered with false; the test has to stand first because the pointer is
// dereferenced next.
bool GLTFResolveMapProviderFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && (uri->getExtension() == L".glb" || uri->getExtension() == L".gltf");
}

GLTFAdaptorFactory::GLTFAdaptorFactory()
    : ExtensionFactorySingleton(adaptorId(), adaptorName(), adaptorDescription()) {}

// A file URI ending in ".gltf" is refused here for its scheme, although the provider accepts it.
bool GLTFAdaptorFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && uri->isComposite() && uri->getScheme() == L"gltf";
}
