#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace collada {

// Long texts of a document kept out of its stream writer, which gets one marker byte in the place
// of each: the text then skips the writer's buffer and the temporary file, and the file is read
// back with every marker replaced by its text. The marker is a byte no UTF-8 text holds, and all
// the writers' text is UTF-8.
class SetAsideTexts {
public:
    static constexpr char MARKER = '\xFF';

    // At most maxBytes of text are held, so that a document's text stays mostly in its file.
    explicit SetAsideTexts(std::size_t maxBytes) : maxBytes(maxBytes) {}

    bool empty() const { return texts.empty(); }
    // The bytes forward hands on for a file of fileBytes bytes (0 when the file cannot hold the
    // markers).
    std::size_t forwardedBytes(std::size_t fileBytes) const {
        return fileBytes >= texts.size() ? fileBytes - texts.size() + heldBytes : 0;
    }
    // Takes the text (leaving it empty) when it fits the bytes left; false leaves it as it was.
    bool take(std::string& text);

    // Reads the file from its start, each marker replaced by the next text (freed once used), and
    // hands the bytes to emit in blocks of blockSize, the last one shorter. False when reading
    // fails or the markers and the texts do not pair up; emit has then had what came before.
    bool forward(int descriptor, std::size_t blockSize, const std::function<void(const char*, std::size_t)>& emit);

private:
    std::size_t maxBytes;
    std::size_t heldBytes = 0;
    std::vector<std::string> texts;
};

} // namespace collada
