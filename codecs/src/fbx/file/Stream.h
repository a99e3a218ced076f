#pragma once

#include <cstddef>
#include <cstdint>

namespace fbx {

// What the reader reads a file through. Positions and sizes are 64-bit.
class Stream {
public:
    enum State { CLOSED = 0, OPEN = 1 };
    enum Origin { BEGIN = 0, CURRENT = 1, END = 2 };

    virtual ~Stream() = default;
    virtual int getState() = 0;
    virtual bool open(void* streamData) = 0;
    virtual bool close() = 0;
    virtual bool flush() = 0;
    virtual std::size_t write(const void* data, std::size_t size) = 0;
    // The number of bytes really read.
    virtual std::size_t read(void* data, std::size_t size) = 0;
    virtual int getReaderID() const = 0;
    virtual int getWriterID() const = 0;
    virtual void seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t getPosition() const = 0;
    virtual void setPosition(std::int64_t position) = 0;
    // 1 after a failed operation, else 0.
    virtual int getError() const = 0;
    virtual void clearError() = 0;
};

} // namespace fbx
