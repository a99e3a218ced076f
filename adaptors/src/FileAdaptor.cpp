#include "FileAdaptor.h"

#include "BufferStream.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

#include <filesystem>
#include <fstream>

namespace adaptors {

namespace {

std::istream* openLocalFile(const moxx::URI& uri) {
    const std::wstring& host = uri.getHost();
    if (!host.empty() && host != L"localhost")
        return nullptr;
    const std::string path = util::StringUtils::toUTF8(uri.getPath());
    // Only absolute paths, and none that a NUL would cut short.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return nullptr;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!stream->is_open() || !stream->good())
        return nullptr;
    return stream.release();
}

} // namespace

std::istream* FileAdaptor::createStream(std::shared_ptr<moxx::URI> uri) {
    try {
        if (uri && uri->isValid())
            if (std::istream* stream = openLocalFile(*uri))
                return stream;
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
