/*
 * Scans the document once with a visitor that keeps a stack of the open element names and notes
 * two accessor faults in flags. The flags are turned into a message after the scan, so its choice
 * does not depend on which fault comes first in the text.
 */
#include "collada/AccessorCheck.h"

#include "collada/MarkupScan.h"

#include <vector>

namespace collada {

namespace {

class Accessors : public MarkupVisitor {
public:
    void start(std::string_view name, std::string_view attributes) override {
        // The parent is the top of the stack, so this test must run before the element itself is
        // pushed. A param elsewhere is ignored.
        if (name == "param" && !open.empty() && open.back() == "accessor" && !attributeValue(attributes, "type", false))
            paramWithoutType = true;
        // An accessor without a stride passes. An unreadable value counts as 0, so "0", "x" and
        // "4294967296" are all bad, while "3x" reads as 3.
        if (name == "accessor" && !badStride)
            if (const std::optional<std::string> stride = attributeValue(attributes, "stride", false))
                badStride = readAccessorStride(*stride).value_or(0) == 0;
        open.emplace_back(name);
    }

    void end(std::string_view name) override {
        // A stray end tag closes nothing.
        open.resize(openAfterEnd(open, name));
    }

    void text(std::string_view) override {}

    bool paramWithoutType = false;
    bool badStride = false;

private:
    std::vector<std::string> open;
};

} // namespace

std::optional<std::uint64_t> readAccessorStride(std::string_view value) {
    std::size_t p = 0;
    while (p < value.size() && (value[p] == ' ' || value[p] == '\t' || value[p] == '\n' || value[p] == '\r'))
        ++p;
    std::uint64_t stride = 0;
    std::size_t digits = 0;
    for (; p < value.size() && value[p] >= '0' && value[p] <= '9'; ++p, ++digits) {
        // The limit is checked after each digit, so stride is at most 4294967295 before it is
        // multiplied and 64 bits cannot overflow.
        stride = stride * 10 + static_cast<std::uint64_t>(value[p] - '0');
        if (stride > MAX_ACCESSOR_STRIDE)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return stride;
}

std::optional<std::string> findAccessorProblem(const std::string& document) {
    Accessors check;
    scanMarkup(document, check);
    if (check.paramWithoutType)
        return std::string("accessor parameter without a type");
    if (check.badStride)
        return std::string("accessor stride that is not a whole number from 1 to 4294967295");
    return std::nullopt;
}

} // namespace collada
