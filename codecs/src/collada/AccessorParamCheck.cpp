/*
 * Scans the document once, tracking the open elements, and reports whether a param directly inside
 * an accessor lacks a type.
 */
#include "collada/AccessorParamCheck.h"

#include "collada/MarkupScan.h"

#include <string_view>
#include <vector>

namespace collada {

namespace {

class AccessorParams : public MarkupVisitor {
public:
    void start(std::string_view name, std::string_view attributes) override {
        // Looks at the parent on top of the stack, so it must come before the push below;
        // afterwards the top would be the param itself.
        if (name == "param" && !open.empty() && open.back() == "accessor" && !attributeValue(attributes, "type", false))
            found = true;
        open.emplace_back(name);
    }

    void end(std::string_view name) override {
        // A stray end tag closes nothing.
        open.resize(openAfterEnd(open, name));
    }

    void text(std::string_view) override {}

    // Set once and not cleared, so one such param anywhere decides the result.
    bool found = false;

private:
    std::vector<std::string> open;
};

} // namespace

std::optional<std::string> findAccessorParamProblem(const std::string& document) {
    AccessorParams check;
    scanMarkup(document, check);
    if (check.found)
        return std::string("accessor parameter without a type");
    return std::nullopt;
}

} // namespace collada
