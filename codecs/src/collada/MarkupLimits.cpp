/*
 * Runs one scan over the markup, counting open elements and looking into declarations, and keeps
 * the first problem found. The scan goes on after a problem, but later ones do not replace it.
 */
#include "collada/MarkupLimits.h"

#include "collada/MarkupScan.h"
#include "common/DecodeLimits.h"

namespace collada {

namespace {

class LimitVisitor final : public MarkupVisitor {
public:
    void start(std::string_view, std::string_view) override {
        // Depth is raised before the comparison, so an element exactly at the limit passes and the
        // next level down is reported.
        if (++depth > common::MAX_XML_DEPTH && !problem)
            problem = "element nesting passes the limit of " + std::to_string(common::MAX_XML_DEPTH) + " levels";
    }
    void end(std::string_view) override {
        // Depth is unsigned, so a stray end tag at zero must not lower it.
        if (depth > 0)
            --depth;
    }
    void text(std::string_view) override {}
    void declaration(std::string_view text) override {
        if (text.find("<!ENTITY") != std::string_view::npos && !problem)
            problem = "the document type declares entities; only the predefined and character references are read";
    }

    std::size_t depth = 0;
    std::optional<std::string> problem;
};

} // namespace

std::optional<std::string> findMarkupLimitProblem(const std::string& document) {
    LimitVisitor visitor;
    scanMarkup(document, visitor);
    return visitor.problem;
}

} // namespace collada
