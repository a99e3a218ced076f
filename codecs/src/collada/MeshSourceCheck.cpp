#include "collada/MeshSourceCheck.h"

#include "collada/AccessorCheck.h"
#include "collada/MarkupScan.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace collada {

namespace {

// A source element and what the loader reads of it: the accessors of its common technique.
struct Source {
    std::string id;
    bool accessor = false;
    bool positionStride = false; // one of them has a stride of 3
};

// An input of a mesh (of its vertices or of a primitive) naming a source of the document.
struct Reference {
    std::string id;
    bool position = false; // the vertices' POSITION input
};

class MeshSources final : public MarkupVisitor {
public:
    void start(std::string_view name, std::string_view attributes) override {
        if (name == "accessor" && inSourceTechnique()) {
            // An accessor without a stride has a stride of 1.
            const std::optional<std::string> strideText = attributeValue(attributes, "stride", false);
            const std::optional<std::uint64_t> stride = strideText ? readAccessorStride(*strideText) : std::uint64_t(1);
            Source& source = sources[sourceAt.back().second];
            source.accessor = true;
            source.positionStride = source.positionStride || stride == std::uint64_t(3);
        }
        if (name == "source") {
            sourceAt.emplace_back(open.size(), sources.size());
            sources.push_back({attributeValue(attributes, "id", false).value_or(""), false, false});
        }
        if (name == "mesh")
            meshes.push_back(open.size());
        // Only the inputs the loader reads: those of the mesh's vertices and primitives.
        if (name == "input" && !meshes.empty() && open.size() == meshes.back() + 2)
            if (const std::optional<std::string> url = attributeValue(attributes, "source", false);
                url && url->starts_with('#'))
                references.push_back({url->substr(1), !open.empty() && open.back() == "vertices" &&
                                                          attributeValue(attributes, "semantic", false) == "POSITION"});
        open.emplace_back(name);
    }

    void end(std::string_view name) override {
        // A stray end tag closes nothing.
        open.resize(openAfterEnd(open, name));
        while (!sourceAt.empty() && sourceAt.back().first >= open.size())
            sourceAt.pop_back();
        while (!meshes.empty() && meshes.back() >= open.size())
            meshes.pop_back();
    }

    void text(std::string_view) override {}

    // The first input naming only sources the loader would divide by a stride of 0 for, or would
    // read positions from with a stride other than 3.
    std::optional<std::string> problem() const {
        struct Named {
            bool accessor = false;
            bool positionStride = false;
        };
        std::unordered_map<std::string_view, Named> byId;
        for (const Source& source : sources) {
            Named& named = byId[source.id];
            named.accessor = named.accessor || source.accessor;
            named.positionStride = named.positionStride || source.positionStride;
        }
        for (const Reference& reference : references) {
            const auto named = byId.find(reference.id);
            if (named == byId.end())
                continue;
            if (!named->second.accessor)
                return "mesh source '" + reference.id + "' without an accessor";
            if (reference.position && !named->second.positionStride)
                return "mesh positions '" + reference.id + "' with a stride other than 3";
        }
        return std::nullopt;
    }

private:
    // Whether the element about to open is an accessor of the innermost source's common technique.
    bool inSourceTechnique() const {
        return !sourceAt.empty() && open.size() == sourceAt.back().first + 2 && open.back() == "technique_common";
    }

    std::vector<std::string> open;
    std::vector<Source> sources;
    std::vector<Reference> references;
    // The open source elements: the open elements outside each, and its index in sources.
    std::vector<std::pair<std::size_t, std::size_t>> sourceAt;
    // The open mesh elements: the open elements outside each.
    std::vector<std::size_t> meshes;
};

} // namespace

std::optional<std::string> findMeshSourceProblem(const std::string& document) {
    MeshSources check;
    scanMarkup(document, check);
    return check.problem();
}

} // namespace collada
