#include "i3s/Writer.h"

#include "util/common/StringUtils.h"

#include <boost/filesystem.hpp>
#include <minizip/zip.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace i3s {

namespace {

constexpr std::size_t COPY_PIECE = 0x3200000; // 50 MiB
constexpr std::uint64_t ZIP64_THRESHOLD = 0xFFFFFFFFull;
constexpr std::size_t WRITE_BUFFER = std::size_t{1} << 20;

// A fresh file below the temporary directory, created exclusively (0600) and left open in fd; a
// name that exists already is drawn again.
std::string createTemporaryFile(int& fd) {
    const boost::filesystem::path folder = boost::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = (folder / boost::filesystem::unique_path("%%%%-%%%%-%%%%-%%%%")).string();
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            return path;
        if (errno != EEXIST)
            throw std::runtime_error("Error opening zip file '" + path + "'.");
    }
    throw std::runtime_error("Error opening zip file '" + folder.string() + "'.");
}

// The zip's open: a stream over the file created for it rather than the file opened again by
// name. Opening it for writing again would truncate it, and a truncated file is written to the
// disk in full when it is closed (the file system's guard for files replaced in place), on the
// calling thread, though this one is only read back and removed.
voidpf ZCALLBACK openCreatedFile(voidpf opaque, const void*, int) {
    const int fd = std::exchange(*static_cast<int*>(opaque), -1);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    // Large writes keep the file in large pages of the page cache: the read back and the removal
    // at the close cost far less than a page at a time.
    std::setvbuf(file, nullptr, _IOFBF, WRITE_BUFFER);
    return file;
}

} // namespace

PackageWriter::PackageWriter(std::wstring packageName, mox::SimpleOutputCallbacks* callbacks, bool reportsEnabled)
    : packageName(std::move(packageName)), callbacks(callbacks), reports(reportsEnabled) {}

PackageWriter::~PackageWriter() {
    discard();
}

void PackageWriter::discard() noexcept {
    if (zip != nullptr)
        zipClose(static_cast<zipFile>(zip), nullptr);
    zip = nullptr;
    if (createdFile >= 0)
        ::close(std::exchange(createdFile, -1));
    if (!tempPath.empty())
        std::remove(tempPath.c_str());
    tempPath.clear();
}

void PackageWriter::open() {
    discard();
    tempPath = createTemporaryFile(createdFile);
    zlib_filefunc64_def files;
    fill_fopen64_filefunc(&files);
    files.zopen64_file = &openCreatedFile;
    files.opaque = &createdFile;
    zip = zipOpen2_64(tempPath.c_str(), APPEND_STATUS_CREATE, nullptr, &files);
    if (zip == nullptr)
        throw std::runtime_error("Error opening zip file '" + tempPath + "'.");
}

std::uint64_t PackageWriter::writeBinary(const std::wstring& path, const std::uint8_t* data, std::uint64_t size, bool,
                                         const ReportList& reportList) {
    const std::string entry = util::StringUtils::toOSNarrow(path);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    zip_fileinfo info{};
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    auto* z = static_cast<zipFile>(zip);
    if (zipOpenNewFileInZip64(z, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                              size > ZIP64_THRESHOLD ? 1 : 0) != ZIP_OK)
        throw std::runtime_error("Error while opening file in zipfile");
    std::uint64_t written = 0;
    while (written < size) {
        const std::uint64_t left = size - written;
        const unsigned piece = left > UINT_MAX ? UINT_MAX : static_cast<unsigned>(left);
        if (zipWriteInFileInZip(z, data + written, piece) < 0)
            throw std::runtime_error("Error while writing into file in zipfile");
        written += piece;
    }
    if (zipCloseFileInZip(z) != ZIP_OK)
        throw std::runtime_error("Error while closing file in the zipfile");
    logReports(*callbacks, 0, reportList);
    return size;
}

bool PackageWriter::writeText(const std::wstring& path, const std::string& text, const ReportList& reportList) {
    return writeBinary(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false, reportList) ==
           text.size();
}

void PackageWriter::close() {
    const int result = zipClose(static_cast<zipFile>(zip), nullptr);
    zip = nullptr;
    if (result != 0)
        throw std::runtime_error("Error in closing zip file with path '" + tempPath +
                                 "'. zipClose errno: " + std::to_string(result));
    copyToCallbacks();
    if (std::remove(tempPath.c_str()) != 0)
        throw std::runtime_error("Error while deleting temporary zip file '" + tempPath + "'. Please delete manually.");
    tempPath.clear();
}

void PackageWriter::copyToCallbacks() {
    auto readError = [this](int error) {
        return std::runtime_error("Error while reading temporary zip file '" + tempPath +
                                  "' to callbacks. Errno: " + std::to_string(error));
    };
    const int fd = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw readError(errno);
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw readError(errno);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t handle = openOutput(*callbacks, packageName, mox::SimpleOutputCallbacks::SE_NATIVE);
    try {
        // Pieces of 50 MiB, each mapped in turn: the bytes go from the page cache to the callbacks
        // without a buffer of their own.
        for (std::uint64_t at = 0; at < size; at += COPY_PIECE) {
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(COPY_PIECE, size - at));
            void* mapped = ::mmap(nullptr, piece, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(at));
            if (mapped == MAP_FAILED)
                throw readError(errno);
            struct Unmapper {
                void* at;
                std::size_t size;
                ~Unmapper() { ::munmap(at, size); }
            } unmapper{mapped, piece};
            writeOutput(*callbacks, handle, static_cast<const std::uint8_t*>(mapped), piece);
        }
    } catch (...) {
        callbacks->close(handle, nullptr, 0);
        throw;
    }
    callbacks->close(handle, nullptr, 0);
}

} // namespace i3s
