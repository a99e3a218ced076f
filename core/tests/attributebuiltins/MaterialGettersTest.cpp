// The material getters on a shape over one mesh: which of the two materials answers each
// element, the shared texts, and a geometry without meshes.
#include "MaterialShapeFixture.h"

#include "builtins/materials/MaterialAttributeWriters.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Shader.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace {

using namespace materialtest;

using Machine = MaterialShape;

using Getter = std::function<std::variant<double, std::wstring>(Processor&)>;
Getter number(double (Processor::*get)()) {
    return [get](Processor& p) { return (p.*get)(); };
}
Getter text(vm::StringRef (Processor::*get)()) {
    return [get](Processor& p) { return *(p.*get)(); };
}

TEST(MaterialGetters, EachElementFromTheShapeWhenItSetItElseFromTheMesh) {
    util::Material mesh = plain();
    mesh.setFloatArrayItem(key(8), 1, 0.7); // color.g
    mesh.setFloat(key(6), 4.0);             // shininess
    util::Material own = plain();
    own.setFloatArrayItem(key(8), 0, 0.2); // color.r only: g and b stay the mesh's
    own.setTexture(key(25), util::emptyTexture(), L"");
    struct Case {
        const char* name;
        Getter get;
        std::variant<double, std::wstring> plainShape, ownShape;
    };
    const Case cases[] = {
        {"color.r", number(&Processor::material$color$r), 1.0, 0.2},
        {"color.g", number(&Processor::material$color$g), 0.7, 0.7},
        {"color.b", number(&Processor::material$color$b), 1.0, 1.0},
        {"opacity", number(&Processor::material$opacity), 1.0, 1.0},
        {"color.a", number(&Processor::material$color$a), 1.0, 1.0},
        {"shininess", number(&Processor::material$shininess), 4.0, 4.0},
        {"colormap.su", number(&Processor::material$colormap$su), 1.0, 1.0},
        {"ambient.b", number(&Processor::material$ambient$b), 0.0, 0.0},
        {"opacitymap.mode", text(&Processor::material$opacitymap$mode), L"blend", L"blend"},
        {"name", text(&Processor::material$name), L"TownforgeMaterial", L"TownforgeMaterial"},
        {"colormap", text(&Processor::material$colormap), L"", L""},
        {"specularmap", text(&Processor::material$specularmap), L"", L""},
        {"shader", text(&Processor::material$shader), L"TownforgeShader", L"TownforgeShader"},
        // 0.7 x 255 = 178.5 rounds to the even 178.
        {"color.rgb", text(&Processor::material$color$rgb), L"#ffb2ff", L"#33b2ff"},
    };
    Machine plainShape(plain(), &mesh);
    Machine ownShape(own, &mesh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(plainShape.p()), c.plainShape);
        EXPECT_EQ(c.get(ownShape.p()), c.ownShape);
    }
}

TEST(MaterialGetters, TexturesReadTheNameTheyWereSetWith) {
    util::Material own = plain();
    own.setTextureArrayItem(key(25), 1, util::emptyTexture(), L"dirt.png");
    Machine dirt(own, &own);
    EXPECT_EQ(*dirt.p().material$dirtmap(), L"dirt.png");
    EXPECT_EQ(*dirt.p().material$colormap(), L"");

    // A name that did not resolve was stored with the substitute texture: its URI is read.
    const util::Material start = plain();
    Machine missing(start, &start);
    util::Material& unresolved = missing.p().shapeStack.back()->material;
    unresolved.setTextureArrayItem(key(25), 0, materials::resolveUtilTexture(missing.p(), L"missing.png"),
                                   L"missing.png");
    const vm::StringRef first = missing.p().material$colormap();
    EXPECT_EQ(*first, L"builtin:unknowntexture.png");
    EXPECT_EQ(missing.p().material$colormap(), first); // the one shared text
}

TEST(MaterialGetters, ShaderAndGeometryWithoutMeshes) {
    util::Material own = plain();
    own.setShaderName(L"MyShader");
    util::Material mesh = plain();
    Machine renamed(own, &mesh);
    EXPECT_EQ(*renamed.p().material$shader(), L"MyShader");
    // The mesh's shader when the shape set none, also when the mesh renamed its own.
    Machine meshRenamed(mesh, &own);
    EXPECT_EQ(*meshRenamed.p().material$shader(), L"MyShader");

    // No mesh: the shape's own material answers, its unset elements from the defaults.
    util::Material red = plain();
    red.setFloatArrayItem(key(8), 0, 0.25);
    Machine empty(red, nullptr);
    EXPECT_EQ(empty.p().material$color$r(), 0.25);
    EXPECT_EQ(empty.p().material$color$g(), 1.0);
    EXPECT_EQ(*empty.p().material$shader(), L"TownforgeShader");
}

} // namespace
