/*
 * Scans the markup once with a visitor that keeps a stack of open element names, then judges the
 * text by the first element's name, a byte search and whatever is left on the stack. The scan has
 * to finish first, because both the root test and the end-of-document test read what the visitor
 * gathered.
 */
#include "collada/ParseStopCheck.h"

#include "collada/MarkupScan.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace collada {

namespace {

// Works on the raw bytes, not on the scanned markup. U+FFFE is EF BF BE in UTF-8 and U+FFFF is EF
// BF BF, so the mask 0xFE accepts both third bytes and their lowest bit picks the code: BE gives
// FFFE, BF gives FFFF.
std::optional<std::string> findDisallowedCharacter(const std::string& document) {
    for (std::size_t i = 0; i < document.size(); ++i) {
        const auto byte = static_cast<unsigned char>(document[i]);
        unsigned code = 0;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            code = byte;
        } else if (byte == 0xEF && i + 2 < document.size() && static_cast<unsigned char>(document[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(document[i + 2]) & 0xFE) == 0xBE) {
            // U+FFFE and U+FFFF
            code = 0xFFFE | (static_cast<unsigned char>(document[i + 2]) & 1u);
        } else {
            continue;
        }
        char text[8];
        std::snprintf(text, sizeof text, "%04X", code);
        return std::string("the document holds the character U+") + text + ", which XML does not allow";
    }
    return std::nullopt;
}

class OpenElements final : public MarkupVisitor {
public:
    void start(std::string_view name, std::string_view) override {
        // Only the first element decides; a COLLADA element nested under another root does not
        // count.
        if (!rooted) {
            rooted = true;
            colladaRoot = name == "COLLADA";
        }
        open.emplace_back(name);
    }
    void end(std::string_view name) override { open.resize(openAfterEnd(open, name)); }
    void text(std::string_view) override {}

    bool rooted = false;
    bool colladaRoot = false;
    std::vector<std::string> open;
};

} // namespace

std::optional<std::string> findParseStopProblem(const std::string& document) {
    OpenElements elements;
    scanMarkup(document, elements);
    // Other text fails on its version in the first load, before the loader allocates anything.
    if (!elements.colladaRoot)
        return std::nullopt;
    if (std::optional<std::string> problem = findDisallowedCharacter(document))
        return problem;
    // Anything left on the stack was never closed, and its last entry is the innermost such
    // element.
    if (elements.open.empty())
        return std::nullopt;
    return "the document ends inside <" + elements.open.back() + ">";
}

} // namespace collada
