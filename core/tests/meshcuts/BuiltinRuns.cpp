#include "BuiltinRuns.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"

namespace cutstest {

BuiltinRun runOn(const std::string& code, const std::vector<Mesh>& meshes) {
    BuiltinRun r;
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
    r.before = r.runner->shape.geometry.get();
    r.processor = &r.runner->run("Start");
    return r;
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
    return std::string(w.begin(), w.end());
}

} // namespace cutstest
