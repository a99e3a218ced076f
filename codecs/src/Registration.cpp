#include "Registration.h"

#include "collada/ColladaFactories.h"
#include "fbx/FBXFactories.h"
#include "gltf/GLTFFactories.h"
#include "i3s/I3SFactory.h"
#include "moxx/ExtensionManager.h"
#include "moxx/LogFormatter.h"
#include "obj/OBJFactories.h"
#include "shapebuffer/ShapeBufferFactories.h"
#include "textures/TextureEncoderFactories.h"
#include "textures/gdal/GDALDriverRegistration.h"
#include "vask/VaskEncoderFactory.h"
#include "vistel/VistelFactories.h"

namespace codecs {

namespace {

// A factory made by an earlier registration is not added again: it forgets itself only when the
// manager that owns it deletes it, so while it exists that manager still has it, and a second
// manager given it would delete it a second time.

// Decoder factories; resolve-map-provider and stream-adaptor factories are default-constructed
// the same way.
template <typename Factory> void addDecoderFactory(moxx::ExtensionManager& manager) {
    if (Factory::getInstance() == nullptr)
        manager.addFactory(Factory::obtainInstance([] { return new Factory(); }));
}

template <typename Factory> void addEncoderFactory(moxx::ExtensionManager& manager) {
    if (Factory::getInstance() == nullptr)
        manager.addFactory(Factory::obtainInstance([] { return Factory::buildEncoderInfo(); }));
}

} // namespace

const std::vector<RegistrationRow>& registrationList() {
    static const std::vector<RegistrationRow> rows = {
        &addDecoderFactory<OBJDecoderFactory>,
        &addDecoderFactory<MTLDecoderFactory>,
        &addEncoderFactory<OBJEncoderFactory>,
        &addEncoderFactory<MTLEncoderFactory>,
        &textures::gdal::registerGDALDecoderFactories,
        &addEncoderFactory<JPGEncoderFactory>,
        &addEncoderFactory<PNGEncoderFactory>,
        &addEncoderFactory<TIFFEncoderFactory>,
        &addEncoderFactory<RAWEncoderFactory>,
        &addDecoderFactory<GLTFDecoderFactory>,
        &addEncoderFactory<GLTFEncoderFactory>,
        &addDecoderFactory<GLTFResolveMapProviderFactory>,
        &addDecoderFactory<GLTFAdaptorFactory>,
        &addDecoderFactory<ColladaDecoderFactory>,
        &addEncoderFactory<ColladaEncoderFactory>, // beside its decoder: the COLLADA pair
        &addEncoderFactory<DxtEncoderFactory>,
        // The limited-error raster encoder follows the other texture encoders.
        &addEncoderFactory<VaskEncoderFactory>,
        // ShapeBuffer: the provider of embedded textures right before the adaptor that reads the
        // "shp" URIs it lists; the encoder finds the JPGA encoder when it is made, not here.
        &addDecoderFactory<ShapeBufferDecoderFactory>,
        &addEncoderFactory<ShapeBufferEncoderFactory>,
        &addDecoderFactory<ShapeBufferResolveMapProviderFactory>,
        &addDecoderFactory<ShapeBufferAdaptorFactory>,
        &addEncoderFactory<JPGAEncoderFactory>,
        // The scene encoder creates the object encoder, so the object encoder comes first.
        &addEncoderFactory<VistelObjectEncoderFactory>,
        &addEncoderFactory<VistelEncoderFactory>,
        // The scene layer encoder comes after the web-scene encoders and before the FBX codec.
        &addEncoderFactory<I3SEncoderFactory>,
        &addDecoderFactory<FBXDecoderFactory>,
        // After its decoder, as the codec's own file layer serves both.
        &addEncoderFactory<FBXEncoderFactory>,
    };
    return rows;
}

void registerFactories(moxx::ExtensionManager& manager, const std::vector<RegistrationRow>& rows) noexcept {
    try {
        try {
            for (const RegistrationRow row : rows)
                row(manager);
        } catch (const std::exception& e) {
            moxx::LogFormatter(mox::LOG_ERROR, "caught exception during codecs registration: ", e);
        } catch (...) {
            moxx::LogError("caught unknown exception during codecs registration");
        }
    } catch (...) {
        // Logging itself failed; registration still returns normally.
    }
}

void markGDALDriversRegistered() {
    textures::gdal::markDriversRegistered();
}

bool gdalDriversRegistered() {
    return textures::gdal::driversRegistered();
}

void unregisterFactories() noexcept {
    textures::gdal::releaseRegisteredDrivers();
}

} // namespace codecs
