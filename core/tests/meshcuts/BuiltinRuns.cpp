/*
 * Builds a small rule program around a test's instructions, runs it on a shape made from the given
 * meshes, and hands back the finished run for inspection. The footprint helpers produce those
 * meshes, with outlines drawn in a plane and laid out flat. The message helpers turn the
 * processor's wide-character errors into narrow strings that tests can search.
 */
#include "BuiltinRuns.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"

namespace cutstest {

BuiltinRun runOn(const std::string& code, const std::vector<Mesh>& meshes, bool streets) {
    BuiltinRun r;
    // The instructions land just before the return, so they must end with a newline.
    r.runner = std::make_unique<testsupport::RuleRunner>(
        "class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:$streetWidth(D)D\n"
        "method Start ()V\n  is-rule\n  code\n" +
        code +
        "    return\n  end\nend\n"
        "method private static $streetWidth (D)D\n  is-rule\n  code\n    dload_0\n    dreturn\n  end\nend\n");
    CoreGeometry::MeshList list;
    for (const Mesh& m : meshes)
        list.push_back(std::make_unique<Mesh>(m));
    r.runner->shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(list))));
    r.runner->shape.adaptScopeToGeometry();
    if (streets) {
        // The root shape is built from the shape as it stands here, so geometry and scope must be
        // set first.
        r.runner->context->rootShape = std::make_unique<Shape>(r.runner->shape, false);
        r.runner->context->hasStreetWidths = true;
    }
    // Non-owning: serves to compare identity after the run.
    r.before = r.runner->shape.geometry.get();
    r.processor = &r.runner->run("Start");
    return r;
}

Mesh flat(const std::vector<std::vector<Ring>>& groups, float y, bool down) {
    Mesh::VertexList v;
    Mesh::PolygonList faces;
    Mesh::IndexList holes;
    for (const auto& group : groups) {
        for (const Ring& ring : group) {
            Mesh::IndexList corners;
            for (const auto& [a, b] : ring) {
                corners.push_back(static_cast<std::uint32_t>(v.size()));
                // Negating b makes a counter-clockwise ring face +y: (0,0), (10,0), (10,10) become
                // z 0, 0, -10.
                v.push_back({a, y, -b});
            }
            Mesh::Polygon f(corners);
            if (down)
                f.reverse();
            faces.push_back(f);
        }
        if (group.size() > 1) {
            // The group's faces are the last ones added, outer ring first: one hole in the first
            // group gives 0, 1, HOLE_END.
            for (auto f = static_cast<std::uint32_t>(faces.size() - group.size()); f < faces.size(); ++f)
                holes.push_back(f);
            holes.push_back(Mesh::HOLE_END);
        }
    }
    return meshtest::meshOf(v, faces, holes);
}

Ring square(float x, float y, float size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

std::vector<std::string> messages(const Processor& p) {
    std::vector<std::string> out;
    for (const auto& e : p.lumoErrors)
        out.push_back(text(e->getMessage()));
    return out;
}

bool mentions(const std::vector<std::string>& messages, const std::string& text) {
    for (const std::string& m : messages)
        if (m.find(text) != std::string::npos)
            return true;
    return false;
}

std::string text(const std::wstring& w) {
    // Narrows character by character, so only ASCII text is sure to survive.
    return std::string(w.begin(), w.end());
}

} // namespace cutstest
