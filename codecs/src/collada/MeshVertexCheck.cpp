/*
 * Scans the markup once and reports the first mesh whose vertex data the loader could not follow.
 * The visitor keeps a stack of open elements and recognises direct children of a mesh or primitive
 * by depth, so equally named elements elsewhere do not count.
 */
#include "collada/MeshVertexCheck.h"

#include "collada/MarkupScan.h"

#include <string_view>
#include <vector>

namespace collada {

namespace {

bool isPrimitive(std::string_view name) {
    for (const std::string_view primitive : {"triangles", "trifans", "tristrips", "polylist", "polygons", "lines",
                                             "linestrips"})
        if (name == primitive)
            return true;
    return false;
}

// Depths are taken before the element is pushed, so a direct child starts when the stack size is
// depth + 1. A mesh at depth 3 has its primitives starting at 4 and their inputs at 5.
class MeshVertices : public MarkupVisitor {
public:
    void start(std::string_view name, std::string_view attributes) override {
        const std::string_view parent = open.empty() ? std::string_view() : std::string_view(open.back());
        // Order matters here: a VERTEX input counts only if it starts before the first index or
        // count element.
        if (primitive && open.size() == *primitive + 1) {
            if (name == "input" && attributeValue(attributes, "semantic", false) == "VERTEX")
                primitiveVertex = true;
            else if ((name == "p" || name == "ph" || name == "vcount") && !primitiveVertex && !found)
                found = "mesh primitive indices before a VERTEX input";
        }
        // Each primitive starts without a VERTEX input, so one from the previous primitive cannot
        // vouch for it.
        if (!meshes.empty() && parent == "mesh" && open.size() == meshes.back().depth + 1 && isPrimitive(name)) {
            primitive = open.size();
            primitiveVertex = false;
        }
        if (name == "mesh") {
            meshes.push_back({open.size(), false});
        } else if (!meshes.empty() && name == "input" && parent == "vertices" && open.size() >= 2 &&
                   open[open.size() - 2] == "mesh" && open.size() - 1 == meshes.back().depth + 1 &&
                   attributeValue(attributes, "semantic", false) == "POSITION") {
            meshes.back().positions = true;
        }
        open.emplace_back(name);
    }

    void end(std::string_view name) override {
        // A stray end tag closes nothing; the loader reports it.
        const std::size_t kept = openAfterEnd(open, name);
        if (kept == open.size())
            return;
        open.resize(kept);
        if (primitive && *primitive >= open.size())
            primitive.reset();
        // One end tag can close several levels, hence the loop. Positions are judged only here
        // because the vertices element may come anywhere in the mesh.
        while (!meshes.empty() && meshes.back().depth >= open.size()) {
            if (!meshes.back().positions && !found)
                found = "mesh without vertex positions";
            meshes.pop_back();
        }
    }

    void text(std::string_view) override {}

    std::optional<std::string> problem() const {
        // Covers meshes still open when the document ends; a problem found earlier takes
        // precedence.
        for (const Mesh& mesh : meshes)
            if (!mesh.positions && !found)
                return "mesh without vertex positions";
        return found;
    }

private:
    struct Mesh {
        std::size_t depth; // open elements outside it
        bool positions;
    };
    std::vector<std::string> open;
    std::vector<Mesh> meshes;
    // The primitive element being read (open elements outside it) and whether a VERTEX input came.
    std::optional<std::size_t> primitive;
    bool primitiveVertex = false;
    // Set once and never overwritten. An index problem inside a mesh is met before that mesh's
    // end, so it wins over missing positions.
    std::optional<std::string> found;
};

} // namespace

std::optional<std::string> findMeshVertexProblem(const std::string& document) {
    MeshVertices check;
    scanMarkup(document, check);
    return check.problem();
}

} // namespace collada
