#pragma once

#include <memory>
#include <string>
#include <vector>

namespace moxx {
class ExtensionManager;
}

namespace textures::gdal {

// Installs the process-wide GDAL message handler, registers our raster drivers unless drivers
// are registered (the host's, or ours from before), and adds one decoder factory per suitable
// driver unless the factories of an earlier registration still live.
void registerGDALDecoderFactories(moxx::ExtensionManager& manager);

// The short names of the drivers that have a decoder factory: the only drivers a texture may be
// opened with. Drivers that read other files or fetch URLs on a texture's behalf (VRT,
// KMLSUPEROVERLAY) are never among them.
std::shared_ptr<const std::vector<std::string>> decodableDriverNames();

// Whether the library registered GDAL's drivers itself (set by the registration).
void markDriversRegistered();
bool driversRegistered();
// Releases GDAL's state, only when the library registered the drivers itself: a host's own
// drivers are left alone. A later registration registers the drivers again.
void releaseRegisteredDrivers() noexcept;

} // namespace textures::gdal
