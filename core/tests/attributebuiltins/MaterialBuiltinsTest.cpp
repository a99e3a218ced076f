// setMaterial, resetMaterial and texture run from rule code: their cached edits, the opacity map
// that follows the texture's pixel format, and the material a reset goes back to.
#include "core/moxx/materials/TextureImpl.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/SimpleTexture.h"
#include "vm/DerivationContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string S = "Ljava/lang/String;";

std::uint64_t key(std::uint64_t row) {
    return util::coreShaderKeyIndexTable[row];
}
const std::uint64_t OPACITY = 2, NAME = 21, DIFFUSE_MAP = 25, OPACITY_MAP = 30; // key rows

// The rule Start()V running `code`, then handing its shape on as a successor.
std::string rule(const std::string& code) {
    return "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  code\n    iconst_0\n" +
           code + "    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

std::string setMaterial(const std::vector<std::string>& texts) {
    std::string code = "    bipush " + std::to_string(texts.size()) + "\n    anewarray class:String\n";
    for (std::size_t i = 0; i < texts.size(); ++i)
        code += "    dup\n    bipush " + std::to_string(i) + "\n    ldc \"" + texts[i] + "\"\n    aastore\n";
    return code + "    iconst_1\n    invokestatic builtin:_$createArray([" + S + "I)Lcom/vorn/rx/StringArray;\n" +
           "    invokestatic builtin:setMaterial(Lcom/vorn/rx/StringArray;)V\n";
}

const std::string RESET = "    invokestatic builtin:resetMaterial()V\n";

std::string texture(const std::string& name) {
    return "    ldc \"" + name + "\"\n    invokestatic builtin:texture(" + S + ")V\n";
}

std::string color(const std::string& text) {
    return "    ldc \"" + text + "\"\n    invokestatic builtin:color(" + S + ")V\n";
}

std::vector<std::wstring> messages(const Processor& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p.lumoErrors) {
        const std::wstring& m = e->getMessage();
        // Without the context prefix ("[Method: ...] setMaterial(): ").
        out.push_back(m.substr(m.find(L"(): ") == std::wstring::npos ? 0 : m.find(L"(): ") + 4));
    }
    return out;
}

const Processor& run(testsupport::RuleRunner& r) {
    const Processor& p = r.run("Start");
    EXPECT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    EXPECT_FALSE(p.successors.empty());
    return p;
}

const std::wstring ODD_SIZE = L"material has illegal size 3, should be multiple of 2 - ignoring last entry.";

TEST(SetMaterial, OddArraysWarnOnceAndSplitsOfTheSameCharactersStayApart) {
    // The second call starts from the same material, so the cache serves it without a warning.
    testsupport::RuleRunner same(
        rule(setMaterial({"color.b", "0.5", "name"}) + RESET + setMaterial({"color.b", "0.5", "name"})));
    const Processor& p = run(same);
    const util::Material& m = p.successors.back()->material;
    EXPECT_EQ(m.color_b(), 0.5);
    EXPECT_EQ(m.stringElement(key(NAME), 0), L"TownforgeMaterial");
    EXPECT_EQ(messages(p), std::vector<std::wstring>{ODD_SIZE});

    // ["name", "ab"] and ["name", "a", "b"] have the same characters in the same order: two edits.
    testsupport::RuleRunner split(rule(setMaterial({"name", "ab"}) + RESET + setMaterial({"name", "a", "b"})));
    const Processor& q = run(split);
    EXPECT_EQ(q.successors.back()->material.stringElement(key(NAME), 0), L"a");
    EXPECT_EQ(messages(q), std::vector<std::wstring>{ODD_SIZE});
}

TEST(ResetMaterial, GoesBackToTheRootShapesMaterial) {
    testsupport::RuleRunner r(rule(color("#00ff00") + color("#ff0000") + RESET));
    const Processor& p = run(r);
    const util::Material& m = p.successors.back()->material;
    EXPECT_EQ(&m.ownValues(), &r.context->rootShape->material.ownValues());
    EXPECT_EQ(m.color_r(), 1.0);
    EXPECT_EQ(m.color_g(), 1.0);
    EXPECT_EQ(m.color_b(), 1.0);
}

// Puts a 1 x 1 texture of the pixel format under the name in the derivation's texture cache, as if
// the resolve map had handed it out.
void provideTexture(testsupport::RuleRunner& r, const std::wstring& name, std::uint32_t format) {
    auto* pixels = new std::uint8_t[4]{10, 20, 30, 40};
    const auto texture = std::make_shared<const util::SimpleTexture>(name, 1, 1, format, pixels);
    AssetCacheEntry<std::shared_ptr<moxx::Texture>> entry;
    entry.content = std::make_shared<TextureImpl>(texture);
    r.context->textureCache.insert(L"", name, std::move(entry));
}

TEST(TextureBuiltin, TheOpacityMapFollowsThePixelFormat) {
    struct Case {
        std::string name;
        std::wstring opacityMap;
    };
    for (const Case& c : {Case{"rgba.raw", L"rgba.raw"}, Case{"rgb.raw", L""}}) {
        SCOPED_TRACE(c.name);
        // The opacity map of an earlier texture must go when the new one has no alpha.
        testsupport::RuleRunner r(rule(setMaterial({"opacitymap", "old.png"}) + texture(c.name)));
        provideTexture(r, L"rgba.raw", 4);
        provideTexture(r, L"rgb.raw", 3);
        provideTexture(r, L"old.png", 4);
        const Processor& p = run(r);
        const util::Material& m = p.successors.back()->material;
        EXPECT_EQ(m.stringElement(key(DIFFUSE_MAP), 0), std::wstring(c.name.begin(), c.name.end()));
        EXPECT_EQ(m.stringElement(key(OPACITY_MAP), 0), c.opacityMap);
        const auto opacityTexture = m.getMaterialTextureWithFallback(key(OPACITY_MAP), 0);
        ASSERT_NE(opacityTexture, nullptr);
        EXPECT_EQ(opacityTexture == util::emptyTexture(), c.opacityMap.empty());
        EXPECT_EQ(m.floatElement(key(OPACITY), 0), 1.0);
        EXPECT_TRUE(p.lumoErrors.empty());
    }
}

TEST(TextureBuiltin, RepeatedTexturesAreServedFromTheCache) {
    testsupport::RuleRunner r(rule(texture("rgb.raw") + RESET + texture("rgb.raw") + RESET + texture("rgba.raw")));
    provideTexture(r, L"rgb.raw", 3);
    provideTexture(r, L"rgba.raw", 4);
    const Processor& p = run(r);
    // rgb.raw: its colour map and the cleared opacity map, once; rgba.raw: both maps.
    EXPECT_EQ(p.scratch->materialEdits.text.size(), 4u);
    const util::Material& m = p.successors.back()->material;
    EXPECT_EQ(m.stringElement(key(OPACITY_MAP), 0), L"rgba.raw");
}

} // namespace
