#include "collada/ArrayCountCheck.h"

#include "collada/MarkupScan.h"

#include <cstdint>
#include <string_view>

namespace collada {

namespace {

bool isPrimitive(std::string_view name) {
    for (const std::string_view primitive :
         {"triangles", "lines", "polylist", "linestrips", "polygons", "tristrips", "trifans"})
        if (name == primitive)
            return true;
    return false;
}

// A count as the loader's parser reads it: blanks, then digits up to the first other character;
// nothing without a digit. Past 2^64 it saturates.
std::optional<std::uint64_t> parseCount(const std::string& text) {
    std::size_t p = text.find_first_not_of(" \t\r\n");
    std::uint64_t value = 0;
    bool digits = false;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        digits = true;
        value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<std::uint64_t>(text[p] - '0');
    }
    return digits ? std::optional<std::uint64_t>(value) : std::nullopt;
}

class Counts final : public MarkupVisitor {
public:
    explicit Counts(std::uint64_t limit) : limit(limit) {}

    void start(std::string_view name, std::string_view attributes) override {
        const bool array = name.size() > 6 && name.substr(name.size() - 6) == "_array";
        if (found || (!array && !isPrimitive(name)))
            return;
        const std::optional<std::string> text = attributeValue(attributes, "count", false);
        const std::optional<std::uint64_t> count = text ? parseCount(*text) : std::nullopt;
        if (!count) {
            // A primitive without a count reserves nothing.
            if (array)
                found = "array without a count";
            return;
        }
        if (*count > limit) {
            found = std::string(array ? "array" : "primitive") + " count " + std::to_string(*count) +
                    " exceeds the document";
            return;
        }
        total += *count;
        if (total > limit)
            found = "array and primitive counts add up to " + std::to_string(total) + ", past the document";
    }

    void end(std::string_view) override {}
    void text(std::string_view) override {}

    std::optional<std::string> found;

private:
    const std::uint64_t limit;
    std::uint64_t total = 0; // each count at most the limit, so no overflow before the check
};

} // namespace

std::optional<std::string> findArrayCountProblem(const std::string& document) {
    Counts check(document.size() / 2 + 1);
    scanMarkup(document, check);
    return check.found;
}

} // namespace collada
