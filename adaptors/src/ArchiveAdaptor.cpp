/*
 * Turns a composite URI into a stream over one zip entry: the container is opened first, the
 * archive is read on top of it, and both move into the returned EntryStream. A StatusException
 * goes on to the caller, while any other failure ends as a logged warning and a stream in an error
 * state. The factory matches the scheme and passes its byte cap to each adaptor it creates.
 */
#include "ArchiveAdaptor.h"

#include "BufferStream.h"
#include "ContainerStream.h"
#include "EntryStream.h"
#include "ZipArchive.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

namespace adaptors {

namespace {

std::istream* openEntry(const std::shared_ptr<moxx::URI>& uri, std::uint64_t maxEntryBytes, std::string& cause) {
    std::wstring path = uri->getPath();
    // Just one slash goes: "/a/b.txt" looks for "a/b.txt", while "//a" looks for "/a".
    if (!path.empty() && path[0] == L'/')
        path.erase(0, 1);
    const std::string entry = util::StringUtils::toUTF8(path);
    auto container = std::make_unique<ContainerStream>(uri->getNestedURI());
    auto archive = std::make_unique<ZipArchive>(container->get());
    std::uint64_t size = 0;
    if (!archive->isOpen() || !archive->openEntry(entry, maxEntryBytes, size)) {
        if (archive->entryMissing())
            throw moxx::StatusException(mox::STATUS_FILE_NOT_FOUND,
                                        "no entry '" + entry + "' in '" + uri->getNestedURI()->getUTF8String() + "'");
        cause = archive->error();
        return nullptr;
    }
    // Both owners move together because the archive refers to the container's stream, and moving
    // the pointers leaves the objects where they are on the heap.
    return new EntryStream(std::move(container), std::move(archive), size, uri->getUTF8String());
}

} // namespace

std::istream* ArchiveAdaptor::createStream(std::shared_ptr<moxx::URI> uri) {
    // Stands as the logged cause when the URI check below fails and openEntry never runs.
    std::string cause = "invalid or non-composite URI";
    try {
        if (uri && uri->isValid() && uri->isComposite())
            if (std::istream* stream = openEntry(uri, maxEntryBytes, cause))
                return stream;
    } catch (const moxx::StatusException&) {
        // A missing entry or archive file: the cause travels as its status.
        throw;
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "unknown failure";
    }
    // Logging may throw too; that is swallowed so the caller still gets its failed stream.
    try {
        moxx::LogWarning("Cannot open archive entry '%1%': %2%") % uri % cause;
    } catch (...) {
    }
    return BufferStream::failed();
}

void ArchiveAdaptor::destroyStream(std::istream* stream) {
    delete stream;
}

ArchiveAdaptorFactory::ArchiveAdaptorFactory(std::wstring scheme, std::wstring id, std::wstring name,
                                             std::wstring description, std::uint64_t maxEntryBytes)
    : scheme(std::move(scheme)), id(std::move(id)), name(std::move(name)), description(std::move(description)),
      maxEntryBytes(maxEntryBytes) {}

moxx::Extension* ArchiveAdaptorFactory::create() {
    return new ArchiveAdaptor(maxEntryBytes);
}

bool ArchiveAdaptorFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && uri->isValid() && uri->isComposite() && uri->getScheme() == scheme;
}

} // namespace adaptors
