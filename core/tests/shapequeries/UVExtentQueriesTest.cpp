// geometry$du and geometry$dv on a shape whose one quad fills a 10 x 4 scope, textured
// u = x / width, v = y / height.
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The rule Start()V: code, then a successor that carries the last query's result out.
std::string rule(const std::string& code, const std::string& last) {
    // The rule index goes on the stack before the query's result. The fixed 3 fits exactly one
    // carried value, so `last` must leave one operand and `code` none.
    return "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  code\n" + code +
           "    iconst_0\n" + last +
           "    iconst_3\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

// The UV set is pushed before the enum constant, in the order of the signature. It is pasted in as
// a double literal, hence the decimal points in the cases.
std::string result(const std::string& name, const std::string& set, const std::string& parameterization) {
    return "    ldc2_w " + set + "\n    getstatic enum:SurfaceParameterization." + parameterization +
           "\n    invokestatic builtin:geometry$" + name + "(DLcom/vorn/rx/SurfaceParameterization;)D\n";
}

// A unit square in the xy plane that the scope size stretches later. With UVs, each corner's
// texture coordinate equals its x and y, and the face's index list refers to entries of uvSets[0],
// one per corner. Only set 0 is filled, which the case with set 3 relies on.
CoreGeometryRef texturedQuad(bool withUVs) {
    util::Mesh::Polygon face(util::Mesh::IndexList{0, 1, 2, 3});
    util::Mesh mesh("quad", util::Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                    util::Mesh::PolygonList{face});
    if (withUVs) {
        mesh.allocateUVSets();
        mesh.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    }
    return CoreGeometryRef(new CoreGeometry("quad", std::make_unique<util::Mesh>(mesh)));
}

struct Outcome {
    double value;
    std::vector<std::wstring> warnings;
};

Outcome run(const std::string& name, const std::string& set, const std::string& parameterization, bool withUVs) {
    testsupport::RuleRunner r(rule("", result(name, set, parameterization)));
    r.shape.setGeometry(texturedQuad(withUVs));
    // The 1 x 1 quad becomes 10 wide and 4 high; it is flat, so the depth is 0.
    r.shape.scopeSize = {10.f, 4.f, 0.f};
    const Processor& p = r.run("Start");
    EXPECT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    // None of the cases expects -1, so a run that created no successor cannot pass by accident.
    Outcome out{-1.0, {}};
    if (!p.successors.empty())
        out.value = p.successors.back()->ruleArguments.toStack().doubles.at(0);
    // The messages are copied out because the runner is destroyed on return.
    for (const auto& e : p.lumoErrors)
        out.warnings.push_back(e->getMessage());
    return out;
}

TEST(UVExtentQueries, CoordinateAndUnwarpedExtents) {
    struct Case {
        std::string name, set, parameterization;
        bool withUVs;
        double value;
        std::wstring warning; // the end of the one warning, empty for none
    };
    // In uvSpace the extent is that of the coordinates, 1 - 0 = 1. In unitSpace it is measured on
    // the scaled quad: 10 for du and 4 for dv. A set of 0.4 selects set 0. Sets 12 and -1 give 0
    // silently, whereas set 3 and a mesh without UVs also give 0 but add a warning.
    const Case cases[] = {
        {"du", "0.0", "uvSpace", true, 1.0, L""},
        {"du", "0.0", "unitSpace", true, 10.0, L""},
        {"dv", "0.0", "unitSpace", true, 4.0, L""},
        {"dv", "0.4", "uvSpace", true, 1.0, L""},
        {"du", "12.0", "uvSpace", true, 0.0, L""},
        {"du", "-1.0", "unitSpace", true, 0.0, L""},
        {"du", "3.0", "uvSpace", true, 0.0, L"Mesh 0 has no texture coords on uv set 3, returning 0."},
        {"dv", "0.0", "unitSpace", false, 0.0, L"Mesh 0 has no texture coords on uv set 0, returning 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.set + " " + c.parameterization);
        const Outcome o = run(c.name, c.set, c.parameterization, c.withUVs);
        EXPECT_NEAR(o.value, c.value, 1e-5);
        if (c.warning.empty()) {
            EXPECT_TRUE(o.warnings.empty());
        } else {
            ASSERT_EQ(o.warnings.size(), 1u);
            const std::wstring& m = o.warnings[0];
            // The length is tested first because the sizes are unsigned: with a message shorter
            // than the expected ending, the subtraction would wrap around. Comparing the end only
            // leaves room for text in front of it.
            EXPECT_TRUE(m.size() >= c.warning.size() &&
                        m.compare(m.size() - c.warning.size(), c.warning.size(), c.warning) == 0)
                << std::string(m.begin(), m.end());
        }
    }
}

} // namespace
