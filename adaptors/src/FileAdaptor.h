#pragma once

#include "moxx/StreamAdaptor.h"

#include <string>

namespace adaptors {

// Opens "file" URIs: the local file the path names. Query and fragment are allowed (raw
// textures carry their size there) and ignored.
class FileAdaptor final : public moxx::StreamAdaptor {
public:
    // Throws moxx::StatusException "File not found." (6) for a path that does not exist and
    // "Could not open file." (8) for a folder, another non-regular file or one that cannot be
    // read; a relative path or a host other than empty or "localhost" gives a stream in an error
    // state.
    std::istream* createStream(std::shared_ptr<moxx::URI> uri) override;
    void destroyStream(std::istream* stream) override;
};

class FileAdaptorFactory final : public moxx::StreamAdaptorFactory {
public:
    moxx::Extension* create() override;
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    // Valid, not composite, scheme exactly "file".
    bool canHandleURI(std::shared_ptr<moxx::URI> uri) const override;
};

} // namespace adaptors
