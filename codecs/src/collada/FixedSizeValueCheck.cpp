/*
 * Walks a document's markup and reports the first element whose numbers do not fit its fixed count
 * of slots. The visitor keeps a stack of open elements, which supplies the parent name, and a
 * count of open <extra> elements, inside which nothing is checked. The check runs at the start tag
 * but reads ahead in the raw document up to the next markup, relying on the scanner's views
 * pointing into that same string.
 */
#include "collada/FixedSizeValueCheck.h"

#include "collada/MarkupScan.h"

#include <string_view>
#include <vector>

namespace collada {

namespace {

// One row of the table: an element, the parent it must stand in, and the highest count of numbers
// it may hold.
struct FixedSize {
    std::string_view element;
    std::string_view parent; // empty: wherever the element stands
    std::size_t slots;
};

// The elements whose numbers the loader writes into fixed slots; a <matrix> of MathML holds rows.
constexpr FixedSize FIXED_SIZES[] = {{"translate", "", 3}, {"scale", "", 3}, {"matrix", "node", 16}};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the loader's number reader takes token whole as one value: "NaN", an optionally signed
// "INF", or a decimal with an optional exponent. It reads "1-2" as two values.
bool isPlainNumber(std::string_view token) {
    // Only the unsigned form matches, so "-NaN" is refused, while "-INF" passes below.
    if (token == "NaN")
        return true;
    std::size_t p = 0;
    if (p < token.size() && (token[p] == '+' || token[p] == '-'))
        ++p;
    if (token.substr(p) == "INF")
        return true;
    // Digits on both sides of the point count together, so "5." and ".5" pass but "." alone does
    // not.
    std::size_t digits = 0;
    for (; p < token.size() && isDigit(token[p]); ++p)
        ++digits;
    if (p < token.size() && token[p] == '.')
        for (++p; p < token.size() && isDigit(token[p]); ++p)
            ++digits;
    if (digits == 0)
        return false;
    if (p < token.size() && (token[p] == 'e' || token[p] == 'E')) {
        ++p;
        if (p < token.size() && (token[p] == '+' || token[p] == '-'))
            ++p;
        const std::size_t exponentStart = p;
        while (p < token.size() && isDigit(token[p]))
            ++p;
        // An exponent mark needs at least one digit after it: "1e5" passes, "1e" and "1e+" do not.
        if (p == exponentStart)
            return false;
    }
    // Anything left over means the token is more than one number. For "1-2" the reading stops at
    // position 1 of 3, so the result is false.
    return p == token.size();
}

// How many numbers text holds, when it is blanks and plain numbers alone.
std::optional<std::size_t> countPlainNumbers(std::string_view text) {
    // Blank text yields 0, which differs from the empty result given for a token that is no plain
    // number.
    std::size_t count = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        if (isBlank(text[p])) {
            ++p;
            continue;
        }
        const std::size_t start = p;
        while (p < text.size() && !isBlank(text[p]))
            ++p;
        if (!isPlainNumber(text.substr(start, p - start)))
            return std::nullopt;
        ++count;
    }
    return count;
}

// Holds the document by reference, so the string must outlive the visitor and stay unchanged
// during the scan.
class FixedSizeValues final : public MarkupVisitor {
public:
    explicit FixedSizeValues(const std::string& document) : document(document) {}

    void start(std::string_view name, std::string_view attributes) override {
        // The check runs before this element is pushed, so the top of the stack is still its
        // parent.
        if (!found && extras == 0)
            check(name, attributes);
        if (name == "extra")
            ++extras;
        open.emplace_back(name);
    }

    void end(std::string_view name) override {
        // A stray end tag closes nothing.
        const std::size_t kept = openAfterEnd(open, name);
        // One end tag can close several elements left open inside it, so each <extra> among those
        // dropped is taken off the count.
        for (std::size_t k = kept; k < open.size(); ++k)
            if (open[k] == "extra")
                --extras;
        open.resize(kept);
    }

    void text(std::string_view) override {}

    std::optional<std::string> found;

private:
    void check(std::string_view name, std::string_view attributes) {
        const std::string_view parent = open.empty() ? std::string_view() : std::string_view(open.back());
        for (const FixedSize& fixed : FIXED_SIZES) {
            if (fixed.element != name || (!fixed.parent.empty() && fixed.parent != parent))
                continue;
            // An empty element holds no values.
            if (!attributes.empty() && attributes.back() == '/')
                return;
            // Pointer differences turn the views into positions in the document. They hold only
            // while both views come from that string, not from a copy.
            const std::size_t nameAt = static_cast<std::size_t>(name.data() - document.data());
            const std::size_t attributesAt = static_cast<std::size_t>(attributes.data() - document.data());
            // The name arrives without its prefix, so the full name is taken from the raw tag. For
            // "<c:scale>" this gives "c:scale", which the end tag must repeat.
            const std::size_t tagOpen = document.rfind('<', nameAt);
            const std::string_view qualified =
                std::string_view(document).substr(tagOpen + 1, attributesAt - tagOpen - 1);
            // The attribute text stops just before '>', so one more character leads to the
            // content.
            const std::size_t contentAt = attributesAt + attributes.size() + 1;
            const std::size_t contentEnd = document.find('<', contentAt);
            std::optional<std::size_t> count;
            // The next markup after the content must be the matching end tag. A comment, a CDATA
            // section or a child element there leaves count empty and is reported as a problem.
            if (contentEnd != std::string::npos && document.compare(contentEnd, 2, "</") == 0 &&
                document.compare(contentEnd + 2, qualified.size(), qualified) == 0) {
                std::size_t p = contentEnd + 2 + qualified.size();
                while (p < document.size() && isBlank(document[p]))
                    ++p;
                if (p < document.size() && document[p] == '>')
                    count = countPlainNumbers(std::string_view(document).substr(contentAt, contentEnd - contentAt));
            }
            const std::string tag = "<" + std::string(name) + ">";
            // Fewer numbers than slots are accepted: for <scale>, "1 2" passes and "1 2 3 4" is
            // reported.
            if (!count)
                found = "the values of " + tag + " are not plain numbers up to its end tag";
            else if (*count > fixed.slots)
                found = tag + " holds more than " + std::to_string(fixed.slots) + " values";
            return;
        }
    }

    const std::string& document;
    std::vector<std::string> open;
    std::size_t extras = 0; // open <extra> elements
};

} // namespace

std::optional<std::string> findFixedSizeValueProblem(const std::string& document) {
    FixedSizeValues check(document);
    scanMarkup(document, check);
    return check.found;
}

} // namespace collada
