#pragma once

#include <cpl_vsi.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace textures::gdal {

// A byte buffer seen by GDAL as a file under "/vsimem/". The name carries the buffer's address,
// so buffers alive at the same time never share a name. The caller keeps the buffer alive.
class GDALMemoryFile {
public:
    GDALMemoryFile(std::uint8_t* data, std::size_t size, const std::string& suffix);
    virtual ~GDALMemoryFile();
    GDALMemoryFile(const GDALMemoryFile&) = delete;
    GDALMemoryFile& operator=(const GDALMemoryFile&) = delete;

    const std::string& name() const { return fileName; }

private:
    std::string fileName;
    VSILFILE* handle;
};

} // namespace textures::gdal
