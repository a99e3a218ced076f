/*
 * Mounts a buffer as a GDAL in-memory file for the object's lifetime.
 */
#include "textures/gdal/GDALMemoryFile.h"

namespace textures::gdal {

// FALSE keeps the bytes the caller's: GDAL does not free them on unlink.
GDALMemoryFile::GDALMemoryFile(std::uint8_t* data, std::size_t size, const std::string& suffix)
    : fileName("/vsimem/tmp_" + std::to_string(reinterpret_cast<std::uintptr_t>(data)) + suffix),
      handle(VSIFileFromMemBuffer(fileName.c_str(), data, static_cast<vsi_l_offset>(size), FALSE)) {}

GDALMemoryFile::~GDALMemoryFile() {
    if (handle != nullptr)
        VSIFCloseL(handle);
    VSIUnlink(fileName.c_str());
}

} // namespace textures::gdal
