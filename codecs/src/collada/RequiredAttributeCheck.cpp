/*
 * Walks the markup with a visitor that looks up each element's required attributes by its parent's
 * name and keeps the first one missing. Two parallel stacks, the open names and their unchecked
 * flags, supply the parent and tell whether the element lies in skipped content.
 */
#include "collada/RequiredAttributeCheck.h"

#include "collada/MarkupScan.h"
#include "collada/RequiredAttributes.h"

#include <string_view>
#include <vector>

namespace collada {

namespace {

class RequiredAttributes final : public MarkupVisitor {
public:
    void start(std::string_view name, std::string_view attributes) override {
        // Read before this element is pushed, so it describes the parent. An extra element is
        // therefore still checked itself; only what it contains is skipped.
        const bool outside = !open.empty() && unchecked.back();
        if (!outside && !problem)
            for (const std::string_view attribute :
                 requiredAttributes(open.empty() ? std::string_view() : std::string_view(open.back()), name))
                if (!attributeValue(attributes, attribute, true)) {
                    problem =
                        "<" + std::string(name) + "> without its required attribute '" + std::string(attribute) + "'";
                    break;
                }
        // Pushed even once a problem is found or checking is off, so that end tags keep matching.
        open.emplace_back(name);
        unchecked.push_back(outside || name == "extra" || name == "math" ||
                            (name == "technique" && attributeValue(attributes, "profile", true)));
    }
    void end(std::string_view name) override {
        open.resize(openAfterEnd(open, name));
        // Both stacks must stay equally long, since start() reads the back of each for the same
        // parent.
        unchecked.resize(open.size());
    }
    void text(std::string_view) override {}

    std::optional<std::string> problem;

private:
    std::vector<std::string> open;
    std::vector<bool> unchecked; // beside each open element: whether its content goes unchecked
};

} // namespace

std::optional<std::string> findRequiredAttributeProblem(const std::string& document) {
    RequiredAttributes check;
    scanMarkup(document, check);
    return check.problem;
}

} // namespace collada
