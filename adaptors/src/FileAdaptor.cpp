#include "FileAdaptor.h"

#include "BufferStream.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace adaptors {

namespace {

// A path that does not exist raises "File not found.", one that names no regular file or cannot
// be opened "Could not open file.", so hosts learn the cause; URIs that name no local file give
// a failed stream.
std::istream* openLocalFile(const moxx::URI& uri) {
    const std::wstring& host = uri.getHost();
    if (!host.empty() && host != L"localhost")
        return BufferStream::failed();
    const std::string path = util::StringUtils::toUTF8(uri.getPath());
    // Only absolute paths, and none that a NUL would cut short.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return BufferStream::failed();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        throw moxx::StatusException(mox::STATUS_FILE_NOT_FOUND, "'" + path + "'");
    if (error || status.type() != std::filesystem::file_type::regular)
        throw moxx::StatusException(mox::STATUS_COULD_NOT_OPEN_FILE, "'" + path + "' is no regular file");
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!stream->is_open() || !stream->good())
        throw moxx::StatusException(mox::STATUS_COULD_NOT_OPEN_FILE, "'" + path + "' cannot be read");
    return stream.release();
}

} // namespace

std::istream* FileAdaptor::createStream(std::shared_ptr<moxx::URI> uri) {
    try {
        if (uri && uri->isValid())
            return openLocalFile(*uri);
    } catch (const moxx::StatusException&) {
        throw;
    } catch (...) {
    }
    return BufferStream::failed();
}

void FileAdaptor::destroyStream(std::istream* stream) {
    delete stream;
}

moxx::Extension* FileAdaptorFactory::create() {
    return new FileAdaptor();
}

const std::wstring& FileAdaptorFactory::getID() const {
    static const std::wstring id = L"com.vorn.mox.adaptors.FileAdaptor";
    return id;
}

const std::wstring& FileAdaptorFactory::getName() const {
    static const std::wstring name = L"File Adaptor";
    return name;
}

const std::wstring& FileAdaptorFactory::getDescription() const {
    static const std::wstring description = L"Reads files of the local file system into a stream for decoding.";
    return description;
}

bool FileAdaptorFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && uri->isValid() && !uri->isComposite() && uri->getScheme() == moxx::URI::SCHEME_FILE;
}

} // namespace adaptors
