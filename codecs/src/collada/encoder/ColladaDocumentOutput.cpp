/*
 * Carries a finished COLLADA document from the stream writer to the output callbacks through a
 * temporary file without a name. The writer fills the file through procPath(), and forwardFile
 * then reads it back by descriptor and passes each piece to receiveData, which writes it out and
 * keeps the last bytes. A failure anywhere sets one sticky flag, and the kept bytes decide at the
 * end whether the document is complete.
 */
#include "collada/encoder/ColladaDocumentOutput.h"

#include "collada/encoder/ColladaSetAsideTexts.h"
#include "common/RoomFaultedAhead.h"
#include "mox/Callbacks.h"
#include "moxx/EncodeTasks.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

UnnamedTemporaryFile::UnnamedTemporaryFile() {
    // mkostemp replaces the six X characters in place, so the path is copied into a writable
    // buffer with its own terminating null.
    std::string path = std::string(temporaryFolder()) + "/mox-document-XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    // mkostemp creates the file exclusively with mode 0600.
    descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    // The file stays usable through the descriptor after its name is gone, and the system reclaims
    // it even when the process dies.
    if (descriptor >= 0)
        ::unlink(name.data());
}

UnnamedTemporaryFile::~UnnamedTemporaryFile() {
    close();
}

std::string UnnamedTemporaryFile::procPath() const {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

void UnnamedTemporaryFile::close() {
    if (descriptor >= 0)
        ::close(descriptor);
    // With -1 a second close, such as the destructor's after an explicit one, does nothing, and
    // valid() turns false.
    descriptor = -1;
}

ColladaEncoder::SimpleOutputCallbackBufferFlusher::SimpleOutputCallbackBufferFlusher(
    mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle)
    : callbacks(callbacks), handle(handle) {}

ColladaEncoder::SimpleOutputCallbackBufferFlusher::~SimpleOutputCallbackBufferFlusher() = default;

bool ColladaEncoder::SimpleOutputCallbackBufferFlusher::receiveData(const char* buffer, std::size_t length) {
    if (length == 0)
        return !failed;
    if (callbacks.write(handle, reinterpret_cast<const std::uint8_t*>(buffer), length) != mox::STATUS_OK)
        failed = true;
    // Only the last 64 bytes are kept across calls: a 100-byte piece adds its bytes from 36 on,
    // and a 10-byte piece added to a full tail drops the oldest 10.
    constexpr std::size_t TAIL = 64;
    tail.append(buffer + (length > TAIL ? length - TAIL : 0), std::min(length, TAIL));
    if (tail.size() > TAIL)
        tail.erase(0, tail.size() - TAIL);
    return !failed;
}

bool ColladaEncoder::SimpleOutputCallbackBufferFlusher::flush() {
    return true;
}

void ColladaEncoder::SimpleOutputCallbackBufferFlusher::startMark() {}

ColladaEncoder::SimpleOutputCallbackBufferFlusher::MarkId ColladaEncoder::SimpleOutputCallbackBufferFlusher::endMark() {
    return 0;
}

bool ColladaEncoder::SimpleOutputCallbackBufferFlusher::jumpToMark(MarkId, bool) {
    return false;
}

std::size_t ColladaEncoder::SimpleOutputCallbackBufferFlusher::getError() const {
    return 0;
}

void ColladaEncoder::SimpleOutputCallbackBufferFlusher::forwardAsItIs(int descriptor) {
    std::vector<char> block(BLOCK_SIZE);
    off_t offset = 0;
    for (;;) {
        // An explicit offset leaves the descriptor's own position unused, so reading starts at
        // byte 0 wherever that position is, and an interrupted read is repeated at the same place.
        const ssize_t n = ::pread(descriptor, block.data(), block.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            return;
        }
        if (n == 0)
            return;
        receiveData(block.data(), static_cast<std::size_t>(n));
        offset += n;
    }
}

bool ColladaEncoder::SimpleOutputCallbackBufferFlusher::forwardFile(int descriptor, collada::SetAsideTexts& setAside,
                                                                    moxx::EncodeTasks* tasks) {
    struct stat file {};
    const std::size_t bytes =
        ::fstat(descriptor, &file) == 0 ? setAside.forwardedBytes(static_cast<std::size_t>(file.st_size)) : 0;
    common::RoomFaultedAhead room(callbacks, handle, bytes,
                                  tasks != nullptr ? *tasks : moxx::EncodeTasks::onCallingThread());
    room.faultInAhead();
    if (!setAside.empty()) {
        if (!setAside.forward(descriptor, BLOCK_SIZE,
                              [&](const char* bytes, std::size_t length) { receiveData(bytes, length); }))
            failed = true;
    } else {
        forwardAsItIs(descriptor);
    }
    // The closing tag has 10 characters, so up to 54 characters of white space may follow it in
    // the 64-byte tail.
    std::size_t end = tail.size();
    while (end > 0 && isXmlSpace(tail[end - 1]))
        --end;
    static const std::string CLOSING = "</COLLADA>";
    const bool complete = end >= CLOSING.size() && tail.compare(end - CLOSING.size(), CLOSING.size(), CLOSING) == 0;
    return !failed && complete;
}
