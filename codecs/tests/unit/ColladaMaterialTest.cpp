/*
 * Checks how effects, textures and material bindings of a COLLADA document turn into materials and
 * UV sets on the decoded meshes. One test reads a fixture file; the others assemble a document
 * from an effect profile and a binding around a single textured triangle, decode it and compare
 * the material's printed values and the warnings. Problems in an effect or a binding are expected
 * to end in a warning and a usable geometry, so the tests demand an empty error even where a
 * warning is due.
 */
#include "ColladaSupport.h"

#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// No byte here may be zero: a std::string made from a literal ends at the first zero byte.
const std::string PIXEL = "\x10\x20\x30";

// A set the mesh does not have gives an empty list, so a missing set shows up as a failed
// comparison and not as a call with an index out of range.
std::vector<double> uvsOf(const moxx::Mesh& mesh, std::size_t set) {
    return set < mesh.getUVSetsCount() ? mesh.getUVCoords(set) : std::vector<double>{};
}

// Prints one bracket per face, such as "(0 1 2)(0 2 3)" for a quad cut into two triangles. The
// text stays empty when the mesh lacks the set.
std::wstring faceUVs(const moxx::Mesh& mesh, std::size_t set) {
    std::wstring out;
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f)
        if (set < mesh.getUVSetsCount())
            out += L"(" + list(mesh.getFaceUVIndices(f, set), mesh.getFaceUVCount(f, set)) + L")";
    return out;
}

TEST(ColladaMaterial, TexturesResolveAtTheDocumentFolderAndBindTheirUVSets) {
    Library library;
    const std::wstring texture = rawTextureURI(PIXEL);
    // The key must be the path after the document's folder has been put in front, not the path as
    // written in the document.
    const auto map = makeResolveMap({{L"assets/tex/wall.png", texture}});
    const Decoded d = decodeDAE(readFile(colladaFixture("textured.dae")), map.get());
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.geometry->getMeshes().size(), 2u);
    const moxx::Mesh& bound = *d.geometry->getMeshes()[0];
    const moxx::Mesh& unbound = *d.geometry->getMeshes()[1];
    ASSERT_EQ(bound.getMaterials().size(), 1u);
    const auto& material = *bound.getMaterials()[0];
    EXPECT_EQ(material.name(), L"Wall");
    const auto diffuse = material.getTextureArrayItem(L"diffuseMap", 0);
    // The pointer is used right below, so a missing texture has to end the test here.
    ASSERT_NE(diffuse, nullptr);
    EXPECT_TRUE(diffuse->isValid());
    EXPECT_EQ(diffuse->getURI()->getWideString(), texture);
    ASSERT_NE(material.getTextureArrayItem(L"specularMap", 0), nullptr);

    // bind_vertex_input maps the texture's CH1 to input set 1; diffuse and specular share it.
    const std::vector<double> set1 = {0.5, 0.5, 0.75, 0.5, 0.75, 0.75, 0.5, 0.75};
    EXPECT_EQ(uvsOf(bound, 0), set1);
    EXPECT_EQ(uvsOf(bound, 3), set1);
    EXPECT_EQ(faceUVs(bound, 0), L"(0 1 2)(0 2 3)");
    EXPECT_EQ(faceUVs(bound, 3), faceUVs(bound, 0));
    // Without a binding the list of set 0 serves; each instance adds its own pairs.
    EXPECT_EQ(uvsOf(unbound, 0), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(faceUVs(unbound, 0), L"(0 1 2)(0 2 3)");
    EXPECT_EQ(d.warnings, L"");
}

// A document around one effect and a triangle bound to it; the effect's technique body and the
// instance's binding are the case's.
std::string effectDocument(const std::string& profile, const std::string& binding = "") {
    // Several names must agree across the parts. The image id "wall" is what SAMPLER loads, the
    // triangles' symbol "m" is what an instance_material has to name, "#mat" is its target, and
    // the TEXCOORD input of set 0 is what a bind_vertex_input refers to. Both arguments are pasted
    // in as raw XML.
    return colladaDocument(
        "<library_images><image id=\"wall\"><init_from>tex/wall.png</init_from></image></library_images>"
        "<library_effects><effect id=\"fx\" name=\"Fx\">" +
        profile +
        "</effect></library_effects>"
        "<library_materials><material id=\"mat\" name=\"Mat\"><instance_effect url=\"#fx\"/></material>"
        "</library_materials>" +
        meshLibrary("0 0 0 1 0 0 0 1 0", 3,
                    "<triangles material=\"m\" count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                    "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"0\" set=\"0\"/><p>0 1 2</p></triangles>",
                    "<source id=\"uv\"><float_array id=\"uva\" count=\"6\">0 0 1 0 0 1</float_array>"
                    "<technique_common><accessor source=\"#uva\" count=\"3\" stride=\"2\"><param name=\"S\" "
                    "type=\"float\"/><param name=\"T\" type=\"float\"/></accessor></technique_common></source>") +
        singleInstanceScene("<bind_material><technique_common>" + binding + "</technique_common></bind_material>"));
}

// The parameters land inside the profile, ahead of the technique. To declare them on the effect
// itself, put them in front of the result of this function, as one of the cases below does.
std::string common(const std::string& phong, const std::string& params = "") {
    return "<profile_COMMON>" + params + "<technique sid=\"t\"><phong>" + phong + "</phong></technique></profile_COMMON>";
}

// The lookup runs in steps: a texture element names "smp", the sampler's source names "surf", and
// the surface's init_from names the image id "wall". Breaking one link leaves the texture without
// an image.
const std::string SAMPLER = "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>wall</init_from></surface>"
                            "</newparam><newparam sid=\"smp\"><sampler2D><source>surf</source></sampler2D></newparam>";

TEST(ColladaMaterial, EffectValuesAndTheirWarnings) {
    Library library;
    // The effect document writes tex/wall.png; the key adds the folder "assets" to it.
    const auto map = makeResolveMap({{L"assets/tex/wall.png", rawTextureURI(PIXEL)}});
    const std::string bound = "<instance_material symbol=\"m\" target=\"#mat\"/>";
    struct Case {
        const char* name;
        std::string profile;
        std::wstring material; // describe() of the bound material
        std::wstring warning;  // a text the warnings hold, or none
    };
    // Stops right before the number, which is generated and cannot be written into an expected
    // text.
    const std::wstring label = L"Fx (id: UniqueID(";
    // Without a transparent element the loader reports opaque white, which the luminance
    // weights (0.212617, 0.71516, 0.072169) turn into 0.999946.
    const std::vector<Case> cases = {
        {"colours and shininess 20",
         common("<ambient><color>0.1 0.2 0.3 1</color></ambient><diffuse><color>0.5 0.5 0 1</color></diffuse>"
                "<specular><color>1 1 1 1</color></specular><shininess><float>20</float></shininess>"),
         L"Mat: Ka 0.1 0.2 0.3 Kd 0.5 0.5 0 Ks 1 1 1 Ns 20 d 0.999946\n", L""},
        {"shininess 200", common("<shininess><float>200</float></shininess>"),
         L"Mat: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 0.999946\n", L"COLLADA Reader: ignored invalid shininess value 200.000000"},
        {"opacity 1.2 from a transparent colour",
         common("<transparent opaque=\"A_ONE\"><color>1 1 1 1</color></transparent>"
                "<transparency><float>1.2000648</float></transparency>"),
         L"Mat: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 1\n", L"COLLADA Reader: ignored invalid opacity value 1.200000"},
        {"diffuse texture", common("<diffuse><texture texture=\"smp\" texcoord=\"UV\"/></diffuse>", SAMPLER),
         L"Mat: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 0.999946 diffuseMap\n", L""},
        {"sampler of the effect", "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>wall</init_from></surface>"
         "</newparam><newparam sid=\"smp\"><sampler2D><source>surf</source></sampler2D></newparam>" +
         common("<diffuse><texture texture=\"smp\" texcoord=\"UV\"/></diffuse>"),
         L"Mat: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 0.999946 diffuseMap\n", L""},
        {"half transparent", common("<transparent opaque=\"RGB_ZERO\"><color>0.5 0.5 0.5 1</color></transparent>"
                                    "<transparency><float>1</float></transparency>"),
         L"Mat: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 0.499973\n", L""},
        {"GLSL profile only", "<profile_GLSL><technique sid=\"t\"><pass sid=\"p\"/></technique></profile_GLSL>",
         L"TownforgeMaterial: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 1\n", L"error while processing effect '" + label},
    };
    for (const Case& c : cases) {
        const Decoded d = decodeDAE(effectDocument(c.profile, bound), map.get());
        ASSERT_EQ(d.error, "") << c.name;
        const auto& mesh = *d.geometry->getMeshes().at(0);
        // The weights sum to 0.999946. A grey of 0.5 therefore gives 0.499973, and a transparency
        // of 1.2000648 gives 1.200000, which is out of range and leaves the opacity at 1. Likewise
        // the shininess of 200 is dropped and Ns stays at 1, while 20 is kept.
        EXPECT_EQ(describe(mesh.getMaterials()), c.material) << c.name;
        // An empty expectation demands that there are no warnings at all. Otherwise a part of the
        // text is enough, because the full warning may hold a generated id.
        if (c.warning.empty())
            EXPECT_EQ(d.warnings, L"") << c.name << ": " << narrow(d.warnings);
        else
            EXPECT_NE(d.warnings.find(c.warning), std::wstring::npos) << c.name << ": " << narrow(d.warnings);
    }
}

TEST(ColladaMaterial, ReflectivityAcceptsTheShininessRange) {
    Library library;
    // The value 50 lies far above 1, so the test fails if reflectivity is ever limited to the
    // range from 0 to 1. Both values are exact in binary and survive the trip through text
    // unchanged.
    for (const double value : {0.5, 50.0}) {
        const Decoded d = decodeDAE(effectDocument(
            common("<reflectivity><float>" + std::to_string(value) + "</float></reflectivity>"),
            "<instance_material symbol=\"m\" target=\"#mat\"/>"));
        ASSERT_EQ(d.error, "");
        EXPECT_DOUBLE_EQ(d.geometry->getMeshes().at(0)->getMaterials().at(0)->reflectivity(), value);
        EXPECT_EQ(d.warnings, L"");
    }
}

TEST(ColladaMaterial, AnEffectWithoutCommonProfileIsNamedInItsWarning) {
    Library library;
    // Has to exist before the decoding starts, or the messages logged meanwhile would be missed.
    testsupport::CapturingLogHandler log;
    const Decoded glsl = decodeDAE(effectDocument(
        "<profile_GLSL><technique sid=\"t\"><pass sid=\"p\"/></technique></profile_GLSL>",
        "<instance_material symbol=\"m\" target=\"#mat\"/>"));
    ASSERT_EQ(glsl.error, "");
    const std::size_t at = glsl.warnings.find(L"error while processing effect 'Fx (id: UniqueID(");
    ASSERT_NE(at, std::wstring::npos) << narrow(glsl.warnings);
    const std::wstring ending = L")': illegal number of effects.";
    // Searching with the newline attached makes sure that the message ends its line; the newline
    // itself stays out of the text cut out below.
    const std::size_t end = glsl.warnings.find(ending + L"\n", at);
    ASSERT_NE(end, std::wstring::npos);
    // The text runs from the fixed start to the fixed ending and so takes in the generated id
    // between them. This lets the test demand the very same message in the log without knowing the
    // number.
    const std::wstring text = glsl.warnings.substr(at, end + ending.size() - at);
    EXPECT_TRUE(logged(log, text)) << narrow(text);
}

TEST(ColladaMaterial, BindingProblemsEndInWarnings) {
    Library library;
    const auto map = makeResolveMap({{L"assets/tex/wall.png", rawTextureURI(PIXEL)}});
    const std::wstring ignored = L"Ignored some texture coordinate bindings because of missing texture definitions.\n";
    // Links the texcoord name "UV" used by the texture elements to the triangle's TEXCOORD input
    // of set 0.
    const std::string oneInput = "<bind_vertex_input semantic=\"UV\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>";
    struct Case {
        const char* name;
        std::string profile;
        std::string binding;
        std::wstring warnings;
    };
    // The first case binds coordinates that no texture asks for. In the second, two textures share
    // one binding and nothing is left over. The third leaves the symbol "m" without an
    // instance_material, so the face material cannot be matched.
    const std::vector<Case> cases = {
        {"one binding, no texture", common("<diffuse><color>1 0 0 1</color></diffuse>"),
         "<instance_material symbol=\"m\" target=\"#mat\">" + oneInput + "</instance_material>", L" " + ignored},
        {"two textures, one binding",
         common("<diffuse><texture texture=\"smp\" texcoord=\"UV\"/></diffuse>"
                "<specular><texture texture=\"smp\" texcoord=\"UV\"/></specular>",
                SAMPLER),
         "<instance_material symbol=\"m\" target=\"#mat\">" + oneInput + "</instance_material>", L""},
        {"unbound symbol", common("<diffuse><color>1 0 0 1</color></diffuse>"), "",
         // the number the loader gave the symbol
         L" detected face material inconsistency, skipping face material with id 1\n"},
    };
    for (const Case& c : cases) {
        const Decoded d = decodeDAE(effectDocument(c.profile, c.binding), map.get());
        ASSERT_EQ(d.error, "") << c.name;
        // Compares the whole text, unlike the effect cases above, so an additional warning fails
        // the case as well.
        EXPECT_EQ(d.warnings, c.warnings) << c.name;
    }
}

} // namespace
