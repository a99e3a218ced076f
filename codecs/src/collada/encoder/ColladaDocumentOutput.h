#pragma once

#include "collada/encoder/ColladaEncoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace mox {
class SimpleOutputCallbacks;
}
namespace moxx {
class EncodeTasks;
}
namespace collada {
class SetAsideTexts;
}

// A temporary file that has no name: made exclusively (mode 0600) in TMPDIR (else /tmp) and
// unlinked at once; it lives as long as its descriptor. valid() is false when it could not be
// made.
class UnnamedTemporaryFile {
public:
    UnnamedTemporaryFile();
    ~UnnamedTemporaryFile();
    UnnamedTemporaryFile(const UnnamedTemporaryFile&) = delete;
    UnnamedTemporaryFile& operator=(const UnnamedTemporaryFile&) = delete;

    bool valid() const { return descriptor >= 0; }
    int fd() const { return descriptor; }
    // The path through which another open reaches the same file.
    std::string procPath() const;
    // Closes the descriptor now; the file's bytes go with it.
    void close();

private:
    int descriptor = -1;
};

class ColladaEncoder::SimpleOutputCallbackBufferFlusher {
public:
    using MarkId = std::uint64_t;
    static constexpr std::size_t BLOCK_SIZE = 1024 * 1024;

    SimpleOutputCallbackBufferFlusher(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle);
    ~SimpleOutputCallbackBufferFlusher();

    // Hands the bytes to write on the handle; a failed write is remembered and answered.
    bool receiveData(const char* buffer, std::size_t length);
    bool flush();
    void startMark();
    MarkId endMark();
    bool jumpToMark(MarkId markId, bool keepMarkId);
    std::size_t getError() const;

    // Reads the file from its start and forwards every byte in blocks, the texts set aside in
    // their places. False when reading or a write failed, when texts and their places do not pair
    // up, or when the bytes do not end with "</COLLADA>" (and white space): the stream writer
    // reports none of its own write errors. The tasks' workers (when there are tasks) fault the
    // output's room in ahead of the writes, where the output keeps them in memory.
    bool forwardFile(int descriptor, collada::SetAsideTexts& setAside, moxx::EncodeTasks* tasks);

    bool writeFailed() const { return failed; }

private:
    void forwardAsItIs(int descriptor);

    mox::SimpleOutputCallbacks& callbacks;
    std::uint64_t handle;
    bool failed = false;
    // The last bytes forwarded, for the completeness check.
    std::string tail;
};
