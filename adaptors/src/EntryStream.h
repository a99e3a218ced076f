#pragma once

#include "ContainerStream.h"
#include "ZipArchive.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace adaptors {

// A seekable input stream over one zip entry, inflated as it is read: only a window of the entry
// is held in memory, however large it is. Seeking is free within the window and otherwise waits
// for the next read, which inflates forward to the target (from the entry's start when it lies
// behind). Data that ends early or fails its CRC check (once read whole) makes the stream bad
// when the reader meets it; the cause is logged.
class EntryStream : public std::istream {
public:
    // The archive is open on the container's stream, with the entry of `size` bytes opened;
    // `uri` names the entry in the log.
    EntryStream(std::unique_ptr<ContainerStream> container, std::unique_ptr<ZipArchive> archive, std::uint64_t size,
                std::string uri);

private:
    class Buffer : public std::streambuf {
    public:
        Buffer(ZipArchive& archive, std::uint64_t size, std::string uri);

    protected:
        int_type underflow() override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

    private:
        std::uint64_t position() const;
        // Points the get area into the window at the entry position `at`, which the window holds.
        void attach(std::uint64_t at);
        // Parks the get area outside the window with the position `at` for the next read.
        void detach(std::uint64_t at);
        bool windowHolds(std::uint64_t at) const { return at >= windowStart && at - windowStart < windowLength; }
        // Inflates the next `count` bytes into the window; throws on damaged data.
        void fill(std::size_t count);
        [[noreturn]] void damaged();

        ZipArchive& archive;
        std::uint64_t size;
        std::string uri;
        std::vector<char> window;
        // The window holds the bytes [windowStart, windowStart + windowLength) of the entry.
        std::uint64_t windowStart = 0;
        std::size_t windowLength = 0;
        // Bytes taken from the inflater since the entry was last opened.
        std::uint64_t inflated = 0;
        // The position while the get area is parked.
        std::uint64_t parked = 0;
        bool attached = false;
    };

    // Declared in the order they are built: the archive reads the container's stream.
    std::unique_ptr<ContainerStream> container;
    std::unique_ptr<ZipArchive> archive;
    Buffer buffer;
};

} // namespace adaptors
