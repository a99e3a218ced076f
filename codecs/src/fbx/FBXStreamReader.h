/*
 * Pairs a borrowed std::istream with an open or closed flag. open rewinds the istream and sets the
 * flag, close changes the flag alone, and position and error are asked of the istream itself,
 * which must therefore outlive the reader.
 */
#pragma once

#include "fbx/file/Stream.h"

#include <cstdint>
#include <istream>

// The read-only stream the FBX reader reads an asset's input stream through. Neither owns nor
// closes the input stream.
class FBXStreamReader : public fbx::Stream {
public:
    FBXStreamReader(std::istream& stream, std::int64_t length, int readerId);

    int getState() override { return state; }
    bool open(void* streamData) override;
    bool close() override;
    bool flush() override { return true; }
    std::size_t write(const void* data, std::size_t size) override;
    std::size_t read(void* data, std::size_t size) override;
    int getReaderID() const override { return readerId; }
    int getWriterID() const override { return -1; }
    void seek(std::int64_t offset, int origin) override;
    std::int64_t getPosition() const override;
    void setPosition(std::int64_t position) override;
    int getError() const override;
    void clearError() override { stream->clear(); }

private:
    // Answers for the position once the end is reached, so it must equal the istream's real size.
    std::int64_t length;
    std::istream* stream;
    int state = CLOSED;
    int readerId;
};
