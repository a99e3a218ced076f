/*
 * Holds texts back from a file and merges them in again when the file is read. take stores texts
 * in the order their markers must have in the file, since forward pairs them by position alone.
 * The result leaves through a gatherer that evens out the block sizes.
 */
#include "collada/encoder/ColladaSetAsideTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace collada {

namespace {

// Gathers bytes into blocks of one size; a run of bytes that fills a whole block while none is
// begun goes out as it is, uncopied.
class BlockGatherer {
public:
    BlockGatherer(std::size_t blockSize, const std::function<void(const char*, std::size_t)>& emit)
        : blockSize(blockSize), emit(emit) {
        staged.reserve(blockSize);
    }

    // Between calls staged holds less than a block. With blocks of 4 and 3 bytes staged, 6 more
    // complete one block, send 4 directly and leave 1. The block size must be above zero, or the
    // loop would not advance.
    void put(const char* bytes, std::size_t length) {
        while (length > 0) {
            if (staged.empty() && length >= blockSize) {
                emit(bytes, blockSize);
                bytes += blockSize;
                length -= blockSize;
                continue;
            }
            const std::size_t n = std::min(length, blockSize - staged.size());
            staged.insert(staged.end(), bytes, bytes + n);
            bytes += n;
            length -= n;
            if (staged.size() == blockSize) {
                emit(staged.data(), staged.size());
                staged.clear();
            }
        }
    }
    void finish() {
        if (!staged.empty())
            emit(staged.data(), staged.size());
        staged.clear();
    }

private:
    const std::size_t blockSize;
    const std::function<void(const char*, std::size_t)>& emit;
    std::vector<char> staged;
};

} // namespace

bool SetAsideTexts::take(std::string& text) {
    // heldBytes never exceeds maxBytes, so the subtraction cannot wrap, as a sum might.
    if (text.size() > maxBytes - heldBytes)
        return false;
    heldBytes += text.size();
    texts.push_back(std::move(text));
    text.clear();
    return true;
}

bool SetAsideTexts::forward(int descriptor, std::size_t blockSize,
                            const std::function<void(const char*, std::size_t)>& emit) {
    BlockGatherer out(blockSize, emit);
    std::vector<char> block(blockSize);
    std::size_t next = 0;
    off_t offset = 0;
    bool paired = true;
    for (;;) {
        // Reads at its own offset, leaving the descriptor's file position alone.
        const ssize_t n = ::pread(descriptor, block.data(), block.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.finish();
            return false;
        }
        if (n == 0)
            break;
        offset += n;
        const char* at = block.data();
        const char* const end = at + n;
        while (at < end) {
            const auto* marker = static_cast<const char*>(std::memchr(at, MARKER, static_cast<std::size_t>(end - at)));
            if (marker == nullptr) {
                out.put(at, static_cast<std::size_t>(end - at));
                break;
            }
            out.put(at, static_cast<std::size_t>(marker - at));
            if (next < texts.size()) {
                out.put(texts[next].data(), texts[next].size());
                // Freed only after put, which may emit straight from this memory. The texts are
                // used up, so forward yields them once.
                std::string().swap(texts[next++]);
            } else {
                // A surplus marker is dropped and reading goes on; only the result tells.
                paired = false;
            }
            at = marker + 1;
        }
    }
    out.finish();
    return paired && next == texts.size();
}

} // namespace collada
