/*
 * Reads words and lines for the decoders, with one fixed white space test behind the word reader
 * and both trims. Logical lines are assembled from physical ones. LineCountingBuffer passes a
 * source buffer on in chunks and counts the line feeds of a chunk when it is used up.
 */
#include "obj/TextReading.h"

#include <algorithm>
#include <limits>

namespace objtext {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Works on the stream buffer directly, so the white space that ends a word stays unread for the
// next call.
std::string readWord(std::istream& stream) {
    std::string word;
    std::streambuf* buffer = stream.rdbuf();
    const int eof = std::char_traits<char>::eof();
    int c = buffer->sgetc();
    while (c != eof && isSpace(static_cast<char>(c)))
        c = buffer->snextc();
    while (c != eof && !isSpace(static_cast<char>(c))) {
        word.push_back(static_cast<char>(c));
        c = buffer->snextc();
    }
    // A last word ended by the end of input sets eofbit alone and still counts as read; failbit
    // comes on the call that finds no word.
    if (c == eof)
        stream.setstate(word.empty() ? (std::ios_base::eofbit | std::ios_base::failbit) : std::ios_base::eofbit);
    return word;
}

std::string readPhysicalLine(std::istream& stream) {
    std::string line;
    std::getline(stream, line);
    return line;
}

void skipLine(std::istream& stream) {
    stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

void trimLeft(std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first]))
        ++first;
    text.erase(0, first);
}

void trimRight(std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    text.erase(end);
}

std::string readLogicalLine(std::istream& stream) {
    std::string line = readPhysicalLine(stream);
    if (line.empty())
        return line;
    trimLeft(line);
    trimRight(line);
    // Trimming came first, so a backslash followed by blanks or a carriage return still continues
    // the line. At the end of input the backslash stays in the text.
    while (!line.empty() && line.back() == '\\' && stream.good()) {
        line.pop_back();
        line += readPhysicalLine(stream);
        trimRight(line);
    }
    return line;
}

} // namespace objtext

namespace objtext {

LineCountingBuffer::LineCountingBuffer(std::streambuf* source) : source(source) {
    setg(chunk, chunk, chunk);
}

std::size_t LineCountingBuffer::currentLine() const {
    // A line feed just taken still belongs to the line it ends.
    const char* end = gptr();
    std::size_t before = linesBeforeChunk;
    if (end > eback() && end[-1] == '\n')
        --end;
    else if (end == eback() && chunkAfterLineFeed)
        --before;
    return before + static_cast<std::size_t>(std::count(static_cast<const char*>(eback()), end, '\n')) + 1;
}

LineCountingBuffer::int_type LineCountingBuffer::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // The old chunk must be counted before sgetn overwrites it.
    linesBeforeChunk += static_cast<std::size_t>(std::count(eback(), egptr(), '\n'));
    chunkAfterLineFeed = egptr() > eback() && egptr()[-1] == '\n';
    const std::streamsize got = source->sgetn(chunk, sizeof chunk);
    setg(chunk, chunk, chunk + (got > 0 ? got : 0));
    return got > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

} // namespace objtext
