#pragma once

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"

#include <cstdint>
#include <string>

// The output entity of one texture write. Opens at construction (content type texture, mode
// CREATE_NEW when "existingFiles" is SKIP), closes at destruction, also while unwinding. When the
// file exists and skipping is asked for, the writer stays closed and nothing may be written.
class TextureFileWriter {
public:
    // Throws moxx::StatusException 27 when callbacks are not output callbacks, and the open
    // status for any open failure but an existing file in skip mode.
    TextureFileWriter(mox::Callbacks* callbacks, const std::wstring& encoderId, const std::wstring& name,
                      const mox::AttributeMap* options);
    ~TextureFileWriter();
    TextureFileWriter(const TextureFileWriter&) = delete;
    TextureFileWriter& operator=(const TextureFileWriter&) = delete;

    bool isOpen() const { return open; }
    // Throws std::runtime_error when the writer is not open.
    std::uint64_t getHandle() const;
    mox::SimpleOutputCallbacks& getCallbacks() const { return *callbacks; }

    // Closes an open entity; a failure is logged, never thrown.
    void close();

private:
    mox::SimpleOutputCallbacks* callbacks;
    std::uint64_t handle = 0;
    bool open = false;
};
