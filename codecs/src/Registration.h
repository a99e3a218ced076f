#pragma once

#include <vector>

namespace moxx {
class ExtensionManager;
}

// The registration of the library's factories: a list of rows in registration order, each
// making its factory once and adding it to the manager. Codecs that come later insert their rows
// at their place in the order.
namespace codecs {

using RegistrationRow = void (*)(moxx::ExtensionManager& manager);

// The rows of the codecs this library has, in registration order.
const std::vector<RegistrationRow>& registrationList();

// Runs the rows in order. The first failing row ends the registration: it is logged, the
// factories of earlier rows stay, later rows do not run. Nothing is thrown. A row whose factories
// were made before and still live adds nothing, so registering again is safe.
void registerFactories(moxx::ExtensionManager& manager, const std::vector<RegistrationRow>& rows) noexcept;

// Releases the GDAL state of the library, only when this library registered GDAL's drivers: a
// host's own drivers are left alone. A later registration registers the drivers again.
void unregisterFactories() noexcept;

// Set by the GDAL registration when it registered GDAL's drivers itself.
void markGDALDriversRegistered();
bool gdalDriversRegistered();

} // namespace codecs
