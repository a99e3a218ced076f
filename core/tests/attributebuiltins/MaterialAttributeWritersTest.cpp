/*
 * Checks how material attributes are written, from the lookup tables up to rule code. The first
 * tests call table setters straight on a material; the next go through a processor whose top shape
 * is the one edited, with reports gathering in its error list. The cached edits are then repeated
 * from a restored start material, since the material before the edit is part of the cache key. The
 * last test runs assembled rules and reads colour and opacity from the shape they hand on. Several
 * tests compare own values before and after a call to show that a refused write changed nothing.
 */
#include "builtins/materials/MaterialAttributeWriters.h"
#include "builtins/materials/MaterialAttributeTables.h"
#include "testsupport/RuleRunner.h"
#include "util/materials/BuiltinMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// These are rows of the key index table, not keys: pass them through key() before handing them to
// a material.
const std::uint64_t OPACITY = 2, DIFFUSE_COLOR = 8, NAME = 21, MODE = 22, DIFFUSE_MAP = 25; // key rows

std::uint64_t key(std::uint64_t row) {
    return util::coreShaderKeyIndexTable[row];
}

// The smallest program a RuleRunner can be built from here; Machine never runs it and calls the
// processor directly.
const char* const EMPTY_RULE = "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n"
                               "  code\n    return\n  end\nend\n";

// A processor with a copy of the root shape as its current shape, as inside a rule run.
struct Machine {
    testsupport::RuleRunner runner{EMPTY_RULE};
    // The writers edit the top of the shape stack, so a shape must be there before the first call.
    // Working on a copy leaves runner.shape as it was.
    Machine() { runner.processor.shapeStack.push_back(std::make_unique<Shape>(runner.shape, false)); }
    Processor& processor() { return runner.processor; }
    // A reference into the top shape, so later edits show through it. Tests that need an earlier
    // state copy the material first.
    util::Material& material() { return runner.processor.shapeStack.back()->material; }
    void batch(const std::vector<std::wstring>& names, const std::vector<std::wstring>& values) {
        materials::setMaterialAttributeByName(runner.processor, names, values);
    }
    // Collects the texts in the order they were reported. The list is not cleared between calls,
    // so counts cover everything since the Machine was built.
    std::vector<std::wstring> messages() const {
        std::vector<std::wstring> texts;
        for (const auto& e : runner.processor.lumoErrors)
            texts.push_back(e->getMessage());
        return texts;
    }
};

// Reported texts start with a context prefix, so only their tails are compared. The size test
// comes first because the unsigned subtraction would wrap for a text shorter than the end.
bool endsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The counts fit together: 70 float, 10 texture and 3 string setters make 83 names, and the
// descriptors hold 82 because shader is forwarded instead. Setter names carry the "material."
// prefix, descriptor names do not. A new attribute has to change these numbers.
TEST(MaterialAttributeTables, HoldEveryAttributeOnceInItsTable) {
    EXPECT_EQ(materials::materialFloatSetters().size(), 70u);
    EXPECT_EQ(materials::materialTextureSetters().size(), 10u);
    EXPECT_EQ(materials::materialStringSetters().size(), 3u);
    EXPECT_EQ(materials::materialAttributeDescriptors().size(), 82u);
    EXPECT_EQ(materials::materialForwardedNames(), std::unordered_set<std::wstring>{L"shader"});
    for (const wchar_t* full : {L"material.name", L"material.opacitymap.mode", L"material.shader"})
        EXPECT_EQ(materials::materialStringSetters().count(full), 1u);
    EXPECT_EQ(materials::materialTextureSetters().count(L"material.dirtmap"), 1u);
    EXPECT_EQ(materials::materialAttributeDescriptors().count(L"shader"), 0u);
    EXPECT_EQ(materials::materialFloatSetters().count(L"material.color.rgb"), 0u);

    struct Row {
        const wchar_t* name;
        std::uint64_t keyRow;
        // Index within an array value; the rows with a single float or string have -1.
        std::int64_t element;
        std::int32_t kind;
    };
    // One row for each kind, plus a second float array. dirtmap is element 1 of the same key whose
    // element 0 is the colour map, so the key alone does not identify an attribute.
    const Row rows[] = {{L"color.a", OPACITY, -1, util::MKK_FLOAT},
                        {L"color.g", DIFFUSE_COLOR, 1, util::MKK_FLOAT_ARRAY},
                        {L"specularmap.rw", 20, 4, util::MKK_FLOAT_ARRAY},
                        {L"dirtmap", DIFFUSE_MAP, 1, util::MKK_TEXTURE_ARRAY},
                        {L"opacitymap.mode", MODE, -1, util::MKK_STRING}};
    for (const Row& row : rows) {
        const auto& d = materials::materialAttributeDescriptors().at(row.name);
        EXPECT_EQ(d.keyIndex, key(row.keyRow)) << row.name;
        EXPECT_EQ(d.element, row.element) << row.name;
        EXPECT_EQ(d.kind, row.kind) << row.name;
    }
    // The comparison is between vectors, so the order of the allowed values counts too.
    EXPECT_EQ(materials::materialAttributeDescriptors().at(L"opacitymap.mode").allowedValues,
              (std::vector<std::wstring>{L"blend", L"mask", L"opaque"}));
}

TEST(MaterialAttributeTables, SettersWriteTheirKeysOnly) {
    // The first argument holds the own values, the second the fallback. Both are empty, so
    // whatever is not set below reads as a default.
    util::Material m(util::emptyMaterialContainer(), util::emptyMaterialContainer());
    materials::materialFloatSetters().at(L"material.color.a")(m, 0.5);
    EXPECT_EQ(m.floatElement(key(OPACITY), 0), 0.5);
    // color.a and opacity are two names for one key: the 0.25 written here replaces the 0.5
    // written through the other name.
    materials::materialFloatSetters().at(L"material.opacity")(m, 0.25);
    EXPECT_EQ(m.floatElement(key(OPACITY), 0), 0.25);
    // One element of a colour the own values lack: the others keep the fallback's values.
    materials::materialFloatSetters().at(L"material.color.r")(m, 0.1);
    EXPECT_EQ(m.color_r(), 0.1);
    EXPECT_EQ(m.color_g(), 1.0);
    EXPECT_EQ(m.color_b(), 1.0);

    const auto& mode = materials::materialStringSetters().at(L"material.opacitymap.mode");
    // A legal mode is stored first, so that a refused one would have something to overwrite.
    mode(m, L"mask");
    // Matching is exact: another case, a longer word and the empty text all throw, and they do so
    // before the material is touched.
    for (const wchar_t* bad : {L"Mask", L"masks", L""}) {
        const util::MaterialContainerFlyweight before = m.getOwnValues();
        EXPECT_THROW(mode(m, bad), std::runtime_error) << bad;
        EXPECT_TRUE(m.getOwnValues() == before);
    }
    EXPECT_EQ(m.stringElement(key(MODE), 0), L"mask");

    // Renaming the shader must leave the values set above in place, both the colour element and
    // the mode.
    materials::materialStringSetters().at(L"material.shader")(m, L"Brick");
    EXPECT_EQ(m.getShader().getName(), L"Brick");
    EXPECT_EQ(m.color_r(), 0.1);
    EXPECT_EQ(m.stringElement(key(MODE), 0), L"mask");
}

// The writer has three outcomes: true when it stored the text, false with the material unchanged
// for names that are neither string nor texture attributes, and an exception for an illegal mode.
TEST(MaterialAttributeWriters, SingleAttributeWriterTakesStringAndTextureNamesOnly) {
    Machine m;
    EXPECT_TRUE(m.processor().setMaterialStringAttribute(L"material.dirtmap", L""));
    EXPECT_TRUE(m.processor().setMaterialStringAttribute(L"material.name", L"wall"));
    EXPECT_EQ(m.material().stringElement(key(NAME), 0), L"wall");
    const util::MaterialContainerFlyweight before = m.material().getOwnValues();
    EXPECT_FALSE(m.processor().setMaterialStringAttribute(L"material.color.rgb", L"#ffffff"));
    EXPECT_FALSE(m.processor().setMaterialStringAttribute(L"material.color.r", L"0.5"));
    EXPECT_TRUE(m.material().getOwnValues() == before);
    EXPECT_THROW(m.processor().setMaterialStringAttribute(L"material.opacitymap.mode", L"Blend"), std::runtime_error);
}

// Names and values pair up by index, and names come without the prefix. Blanks around a number are
// accepted, so " 0.5 " gives 0.5, while text that is no number stores NaN without any message.
TEST(MaterialAttributeBatch, AppliesEveryKindInOneWrite) {
    Machine m;
    m.batch({L"color.r", L"color.r", L"opacity", L"name", L"colormap", L"shader", L"roughness"},
            {L"1", L" 0.5 ", L"not a number", L"brick", L"", L"Brick", L"0.75"});
    const util::Material& result = m.material();
    EXPECT_EQ(result.color_r(), 0.5); // the last entry for a key wins
    EXPECT_TRUE(std::isnan(result.floatElement(key(OPACITY), 0)));
    EXPECT_EQ(result.stringElement(key(NAME), 0), L"brick");
    EXPECT_EQ(result.stringElement(key(DIFFUSE_MAP), 0), L"");
    // An empty texture name is a value too: it stores the empty text together with the shared
    // empty texture.
    EXPECT_EQ(result.getMaterialTextureWithFallback(key(DIFFUSE_MAP), 0), util::emptyTexture());
    EXPECT_EQ(result.floatElement(key(5), 0), 0.75);
    // The forwarded shader name comes last and keeps every value.
    EXPECT_EQ(result.getShader().getName(), L"Brick");
    EXPECT_TRUE(m.messages().empty());
}

TEST(MaterialAttributeBatch, OneElementKeepsTheOthersAndFlagsOnlyItself) {
    Machine m;
    m.batch({L"color.g"}, {L"0.25"});
    const util::Material& result = m.material();
    EXPECT_EQ(result.color_r(), 1.0);
    EXPECT_EQ(result.color_g(), 0.25);
    EXPECT_EQ(result.color_b(), 1.0);
    std::uint64_t count = 0;
    // One flag per array element. The null and count checks have to stay ahead of the vector
    // below, which reads three flags from this pointer.
    const std::uint8_t* flags = result.ownValues().getSetFlags().lookup(key(DIFFUSE_COLOR), &count);
    ASSERT_NE(flags, nullptr);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(flags, flags + 3), (std::vector<std::uint8_t>{0, 1, 0}));
}

// Unlike the single writer, which throws on an illegal mode, the batch reports it and carries on.
// The mask set beforehand would show if Blend had been written.
TEST(MaterialAttributeBatch, UnknownNamesAndIllegalModesAreReportedAndSkipped) {
    Machine m;
    m.batch({L"opacitymap.mode"}, {L"mask"});
    const util::MaterialContainerFlyweight before = m.material().getOwnValues();
    // The first name is refused only for its prefix, which the message then shows twice. color.rgb
    // has no descriptor, so the batch does not know it either.
    m.batch({L"material.color.r", L"color.rgb", L"opacitymap.mode"}, {L"0.5", L"#000000", L"Blend"});
    EXPECT_TRUE(m.material().getOwnValues() == before);
    const std::vector<std::wstring> messages = m.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(endsWith(messages[0], L"Material attribute (material.)material.color.r unknown, ignoring."));
    EXPECT_TRUE(endsWith(messages[1], L"Material attribute (material.)color.rgb unknown, ignoring."));
    EXPECT_TRUE(endsWith(messages[2], L"Can not set material attribute opacitymap.mode to 'Blend' (illegal value)"));
    // Unknown names are reported at level 1, an illegal value at level 0.
    EXPECT_EQ(m.processor().lumoErrors[0]->getLevel(), 1);
    EXPECT_EQ(m.processor().lumoErrors[2]->getLevel(), 0);
}

TEST(MaterialEdits, RepeatedEditsHandOutTheCachedMaterial) {
    Machine m;
    // A copy, not a reference: assigning it back before each repeat gives the lookup the same own
    // values and so the same key.
    const util::Material start = m.material();
    m.processor().setMaterialColor(1.0, 128 / 255.0, 0.0);
    const util::Material first = m.material();
    EXPECT_EQ(first.color_g(), 128 / 255.0);
    m.material() = start;
    m.processor().setMaterialColor(1.0, 128 / 255.0, 0.0);
    // Addresses are compared here, as equal contents alone would not show that the set is shared.
    EXPECT_EQ(&m.material().ownValues(), &first.ownValues()); // the identical interned value set
    EXPECT_EQ(m.processor().scratch->materialEdits.vector.size(), 1u);

    // An odd array warns on the miss only; the hit applies the cached result silently.
    const auto text = [](const wchar_t* s) { return std::make_shared<const std::wstring>(s); };
    // Three texts make one pair and a leftover: color.b becomes 0.5, and the lone name has no
    // value, so the material keeps its default name.
    const std::vector<vm::StringRef> pairs = {text(L"color.b"), text(L"0.5"), text(L"name")};
    m.material() = start;
    m.processor().setMaterialAttributes(pairs);
    EXPECT_EQ(m.material().color_b(), 0.5);
    EXPECT_EQ(m.material().stringElement(key(NAME), 0), L"TownforgeMaterial");
    m.material() = start;
    m.processor().setMaterialAttributes(pairs);
    EXPECT_EQ(m.material().color_b(), 0.5);
    const std::vector<std::wstring> messages = m.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(endsWith(messages[0], L"material has illegal size 3, should be multiple of 2 - ignoring last entry."));

    // The texture edit calls its apply function on a miss only.
    int applied = 0;
    // Counts its calls; with the material restored before both passes, the second is a hit and the
    // count stays at 1.
    const auto apply = [&](util::Material& material, const std::shared_ptr<const util::Texture>& texture,
                           const std::wstring& uri) {
        ++applied;
        material.setTextureArrayItem(key(DIFFUSE_MAP), 0, texture, uri);
    };
    for (int i = 0; i < 2; ++i) {
        m.material() = start;
        m.processor().editMaterialTexture(L"material.colormap", L"", apply);
    }
    EXPECT_EQ(applied, 1);
}

// find and insert work on the key set last, so the key is set again before each lookup.
// {"color.r", "1"}, {"color.", "r1"} and {"color.r1"} all join to "color.r1", which is why joined
// characters alone cannot serve as the key.
TEST(MaterialEditCache, ArrayKeysKeepTheTextsApart) {
    TextEditCache cache;
    const util::Material start(util::emptyMaterialContainer(), util::emptyMaterialContainer());
    const auto text = [](const wchar_t* s) { return std::make_shared<const std::wstring>(s); };
    cache.setArrayKey(start, {text(L"color.r"), text(L"1")});
    cache.insert(start);
    cache.setArrayKey(start, {text(L"color.r"), text(L"1")});
    EXPECT_NE(cache.find(), nullptr);
    // Another split of the same characters is another key, and so is another text.
    cache.setArrayKey(start, {text(L"color."), text(L"r1")});
    EXPECT_EQ(cache.find(), nullptr);
    cache.setArrayKey(start, {text(L"color.r1")});
    EXPECT_EQ(cache.find(), nullptr);
    cache.setArrayKey(start, {text(L"color.r"), text(L"2")});
    EXPECT_EQ(cache.find(), nullptr);
}

// The rule Start()V running `code`, then handing its shape on as a successor.
std::string colorRule(const std::string& code) {
    // The snippet runs between the two constants and should consume what it pushes: the 2 is the
    // argument of _$createShape, the 0 lies beneath.
    return "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  code\n    iconst_0\n" +
           code + "    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

TEST(ColorBuiltins, TextAndNumberFormsWithTheirWarnings) {
    const std::string text = "    invokestatic builtin:color(Ljava/lang/String;)V\n";
    struct Case {
        std::string code;
        double r, g, b, opacity;
        std::wstring warning; // empty: none
    };
    // Hex 80 is 128, hence 128 / 255.0. A malformed colour leaves everything at 1.0, but a
    // malformed alpha pair loses only the alpha. Numbers are clamped one by one, 1.5 to 1 and -1
    // to 0, while the warning prints them unclamped. The last case reaches the colour through set,
    // although the single string writer above refuses color.rgb.
    const Case cases[] = {
        {"    ldc \"#FF8000\"\n" + text, 1.0, 128 / 255.0, 0.0, 1.0, L""},
        {"    ldc \"#ff800080\"\n" + text, 1.0, 128 / 255.0, 0.0, 128 / 255.0, L""},
        {"    ldc \"FF8000\"\n" + text, 1.0, 1.0, 1.0, 1.0,
         L"Color with invalid argument 'FF8000', ignoring operation."},
        {"    ldc \"#FF80\"\n" + text, 1.0, 1.0, 1.0, 1.0, L"Color with invalid argument '#FF80', ignoring operation."},
        {"    ldc \"#GG8000\"\n" + text, 1.0, 1.0, 1.0, 1.0,
         L"Color with invalid argument '#GG8000', ignoring operation."},
        {"    ldc \"#FF8000GG\"\n" + text, 1.0, 128 / 255.0, 0.0, 1.0,
         L"Color with invalid alpha argument '#FF8000GG', ignoring alpha."},
        {"    ldc2_w 1.5\n    ldc2_w 0.5\n    ldc2_w -1.0\n    invokestatic builtin:color(DDD)V\n", 1.0, 0.5, 0.0, 1.0,
         L"Color with invalid arguments '1.500000, 0.500000, -1.000000', value will be clamped to [0.0,1.0]."},
        {"    ldc2_w 0.2\n    ldc2_w 0.3\n    ldc2_w 0.4\n    ldc2_w 2.0\n    invokestatic builtin:color(DDDD)V\n", 0.2,
         0.3, 0.4, 1.0,
         L"Color with invalid arguments '0.200000, 0.300000, 0.400000, 2.000000', value will be clamped to [0.0,1.0]."},
        {"    ldc \"material.color.rgb\"\n    ldc \"#0000ff\"\n    invokestatic builtin:set(Ljava/lang/String;"
         "Ljava/lang/String;)V\n",
         0.0, 0.0, 1.0, 1.0, L""},
    };
    for (const Case& c : cases) {
        // A fresh runner per case, so that no material, cached edit or warning carries over.
        testsupport::RuleRunner r(colorRule(c.code));
        const Processor& p = r.run("Start");
        ASSERT_EQ(p.error, 0) << c.code << std::string(p.errorText.begin(), p.errorText.end());
        ASSERT_FALSE(p.successors.empty());
        const util::Material& m = p.successors.back()->material;
        EXPECT_EQ(m.color_r(), c.r) << c.code;
        EXPECT_EQ(m.color_g(), c.g) << c.code;
        EXPECT_EQ(m.color_b(), c.b) << c.code;
        EXPECT_EQ(m.floatElement(key(OPACITY), 0), c.opacity) << c.code;
        if (c.warning.empty()) {
            EXPECT_TRUE(p.lumoErrors.empty()) << c.code;
        } else {
            ASSERT_EQ(p.lumoErrors.size(), 1u) << c.code;
            EXPECT_TRUE(endsWith(p.lumoErrors[0]->getMessage(), c.warning)) << c.code;
        }
    }
}

} // namespace
