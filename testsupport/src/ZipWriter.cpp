#include "testsupport/ZipWriter.h"

#include <zip.h>
#include <zlib.h>

#include <stdexcept>

namespace testsupport {

std::uint32_t crc32Of(const std::string& data) {
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string deflateRaw(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        throw std::runtime_error("cannot create " + path.string());
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        const char* password = entry.password.empty() ? nullptr : entry.password.c_str();
        const uLong crc = crc32Of(entry.data);
        ok = zipOpenNewFileInZip3_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, entry.method,
                                     entry.method == 0 ? 0 : Z_DEFAULT_COMPRESSION, entry.isRaw ? 1 : 0, -MAX_WBITS,
                                     DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, crc, 0) == ZIP_OK;
        if (!ok)
            break;
        ok = entry.data.empty() ||
             zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK;
        if (entry.isRaw)
            ok = zipCloseFileInZipRaw64(zip, entry.declaredSize, entry.declaredCRC.value_or(crc)) == ZIP_OK && ok;
        else
            ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
        if (!ok)
            break;
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok)
        throw std::runtime_error("minizip failed writing " + path.string());
}

} // namespace testsupport
