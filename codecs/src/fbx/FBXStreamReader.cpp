/*
 * Adapts a std::istream to the FBX stream interface by forwarding reads and seeks and turning the
 * end of the input into a position. A read that hits the end leaves the eof and fail flags set, so
 * seek and setPosition clear them before moving, and getPosition answers the constructor's length.
 */
#include "fbx/FBXStreamReader.h"

#include "moxx/LogFormatter.h"

FBXStreamReader::FBXStreamReader(std::istream& stream, std::int64_t length, int readerId)
    : length(length), stream(&stream), readerId(readerId) {}

bool FBXStreamReader::open(void*) {
    // seekg does nothing while the fail flag is set, so the flags go first; this lets a stream
    // already read to its end be opened again.
    stream->clear();
    stream->seekg(0, std::ios::beg);
    if (stream->fail())
        return false;
    state = OPEN;
    return true;
}

bool FBXStreamReader::close() {
    state = CLOSED;
    return true;
}

std::size_t FBXStreamReader::write(const void*, std::size_t size) {
    moxx::LogWarning("FBXStreamReader::Write Should write %1% bytes. Returend zero as this is a reader.") % size;
    return 0;
}

std::size_t FBXStreamReader::read(void* data, std::size_t size) {
    stream->read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    // A read cut short by the end returns the smaller count and leaves getError at 1 until the
    // flags are cleared.
    return static_cast<std::size_t>(stream->gcount());
}

void FBXStreamReader::seek(std::int64_t offset, int origin) {
    std::ios::seekdir from;
    switch (origin) {
    case BEGIN: from = std::ios::beg; break;
    case CURRENT: from = std::ios::cur; break;
    case END: from = std::ios::end; break;
    default: moxx::LogWarning("FBXStreamReader::Seek Bad argument for relative waypoint."); return;
    }
    if (stream->eof()) {
        // A read that reached the end stands at the stream's length; a seek from there must
        // not restart at 0.
        stream->clear();
        if (from == std::ios::cur) {
            // With length 100 and offset -20 this lands on byte 80.
            stream->seekg(length + offset, std::ios::beg);
            return;
        }
        stream->seekg(0, std::ios::beg);
    }
    stream->seekg(offset, from);
}

std::int64_t FBXStreamReader::getPosition() const {
    const std::int64_t position = static_cast<std::int64_t>(stream->tellg());
    // tellg gives -1 while the fail flag is set; without eof that -1 is passed on.
    if (position < 0 && stream->eof())
        return length;
    return position;
}

void FBXStreamReader::setPosition(std::int64_t position) {
    if (stream->eof()) {
        stream->clear();
        stream->seekg(0, std::ios::beg);
    }
    stream->seekg(position, std::ios::beg);
}

int FBXStreamReader::getError() const {
    return stream->fail() ? 1 : 0;
}
