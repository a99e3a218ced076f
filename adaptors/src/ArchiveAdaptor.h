#pragma once

#include "ZipArchive.h"
#include "moxx/StreamAdaptor.h"

#include <cstdint>
#include <string>

namespace adaptors {

// Opens entries of zip archives: "zip" and "lmp" (rule package) composite URIs. The archive is
// the nested URI, read through the extension manager's adaptor for it, so archives nest; the
// entry is the outer path without its leading "/", matched exactly, and is inflated as the
// returned seekable stream is read.
class ArchiveAdaptor final : public moxx::StreamAdaptor {
public:
    // maxEntryBytes: the largest entry opened (refused before anything is inflated).
    explicit ArchiveAdaptor(std::uint64_t maxEntryBytes) : maxEntryBytes(maxEntryBytes) {}

    // Throws moxx::StatusException "File not found." (6) when the archive holds no such entry,
    // and passes on the status the archive's own adaptor raises (a missing archive file); every
    // other failure gives a stream in an error state (the cause is logged as a warning).
    std::istream* createStream(std::shared_ptr<moxx::URI> uri) override;
    void destroyStream(std::istream* stream) override;

private:
    std::uint64_t maxEntryBytes;
};

class ArchiveAdaptorFactory final : public moxx::StreamAdaptorFactory {
public:
    // scheme: "zip" or "lmp"; id, name and description of the factory.
    ArchiveAdaptorFactory(std::wstring scheme, std::wstring id, std::wstring name, std::wstring description,
                          std::uint64_t maxEntryBytes = ZipArchive::DEFAULT_MAX_ENTRY_BYTES);

    moxx::Extension* create() override;
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return name; }
    const std::wstring& getDescription() const override { return description; }
    // Valid, composite, scheme exactly the factory's.
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;

private:
    std::wstring scheme;
    std::wstring id;
    std::wstring name;
    std::wstring description;
    std::uint64_t maxEntryBytes;
};

} // namespace adaptors
