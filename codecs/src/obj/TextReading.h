#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>

// Word and line readers of the OBJ and MTL decoders. White space is the C locale's space class
// (blank, tab, line feed, carriage return, vertical tab, form feed), whatever locale the stream
// or the process carries.
namespace objtext {

bool isSpace(char c);

// Skips white space (line ends included) and reads the characters up to the next white space.
// Empty at the end of the input.
std::string readWord(std::istream& stream);

// The rest of the physical line, without its line feed.
std::string readPhysicalLine(std::istream& stream);

// Skips up to and including the next line feed.
void skipLine(std::istream& stream);

// The rest of the line with white space trimmed from both ends; a line ending in a backslash
// continues with the next physical line (appended unchanged, then trimmed on the right).
std::string readLogicalLine(std::istream& stream);

// Removes white space from the ends.
void trimLeft(std::string& text);
void trimRight(std::string& text);

} // namespace objtext

namespace objtext {

// Reads through another stream buffer and knows the number of the line being read, for errors
// that name their line. Only reading forward is offered.
class LineCountingBuffer : public std::streambuf {
public:
    explicit LineCountingBuffer(std::streambuf* source);
    // One-based number of the line of the last character taken.
    std::size_t currentLine() const;

protected:
    int_type underflow() override;

private:
    std::streambuf* source;
    char chunk[1 << 14];
    std::size_t linesBeforeChunk = 0;
    bool chunkAfterLineFeed = false;
};

} // namespace objtext
