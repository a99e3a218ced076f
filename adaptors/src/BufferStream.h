#pragma once

#include <istream>
#include <streambuf>
#include <vector>

namespace adaptors {

// A seekable input stream over bytes it owns.
class BufferStream : public std::istream {
public:
    explicit BufferStream(std::vector<char> bytes);
    // A stream in an error state: what an adaptor returns for data it cannot deliver.
    static BufferStream* failed();

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::vector<char>& bytes);

    protected:
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    };

    std::vector<char> bytes;
    Buffer buffer;
};

} // namespace adaptors
