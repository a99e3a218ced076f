/*
 * Runs the object encoder on small lots and inspects what reaches a recording output: which
 * entities are opened, in what order, with which bytes and for which shapes. Generation does the
 * run and keeps the output; the status fields of that output, set before run(), make a write or a
 * close fail. Fragments arrive without separators, so members() joins them before parsing. Tests
 * that look for a message create the log handler before the run.
 */
#include "VistelSupport.h"

namespace {

using namespace vistelt;

// The fragments of an entity joined into one JSON object.
Json members(const SceneOutput::Entity& e) {
    return parse("{" + joined(e) + "}");
}

Options prefix(const wchar_t* p) {
    // Captures the pointer and not the text, so the argument must still exist when the returned
    // function is called; the tests pass literals.
    return [p](mox::AttributeMapBuilder& b) { b.setString(L"objectPrefix", p); };
}

TEST(VistelObjectEncoder, ObjectNamesAreUniqueWithThePrefix) {
    StartedCodecs started;
    Generation g;
    ASSERT_EQ(g.run(OBJECTS, {quadLot(L"Parcel"), quadLot(L"Parcel", 2), quadLot(L"Parcel3", 4)}, prefix(L"p_")),
              mox::STATUS_OK);
    const SceneOutput::Entity* objects = g.output.entity(L"objects");
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->writes, 3u);
    EXPECT_EQ(objects->indices, (std::vector<std::size_t>{0, 1, 2}));
    const Json records = members(*objects);
    std::vector<std::string> keys;
    for (const auto& [key, value] : records.items())
        keys.push_back(key);
    // The second Parcel gets a 1. The third lot is called Parcel3 but becomes p_Parcel2: the digit
    // of its own name is not kept and the count goes on. Its name parameter still says p_Parcel3.
    EXPECT_EQ(keys, (std::vector<std::string>{"p_Parcel", "p_Parcel1", "p_Parcel2"}));
    EXPECT_EQ(members(*objects)["p_Parcel2"]["params"]["name"], "p_Parcel3");
}

TEST(VistelObjectEncoder, FragmentsAreWrittenBackToBackWithTheirKeys) {
    StartedCodecs started;
    Generation g;
    ASSERT_EQ(g.run(OBJECTS, {texturedLot(L"a", L"builtin:uvtest.png"), quadLot(L"b", 3)}, prefix(L"p_")),
              mox::STATUS_OK);
    const auto& entities = g.output.entities;
    std::vector<std::wstring> names;
    for (const auto& e : entities)
        names.push_back(e.name);
    // The checks below address the entities by these positions, so a change in the order of
    // opening affects them all.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"objects", L"geometries", L"materials", L"textures"}));
    EXPECT_EQ(entities[1].type, mox::CT_GEOMETRY);
    EXPECT_EQ(entities[2].type, mox::CT_MATERIAL);
    EXPECT_EQ(entities[3].type, mox::CT_TEXTURE);
    EXPECT_EQ(entities[0].bytes.rfind("\"p_a\" : {\"type\":\"standard\",\"params\":{\"geometries\":[", 0), 0u);
    // The second object follows the closing braces of the first directly, with no comma or line
    // break between them.
    EXPECT_NE(entities[0].bytes.find("}}\"p_b\" : {\"type\""), std::string::npos);
    EXPECT_EQ(entities[1].bytes.rfind("\"p_", 0), 0u);
    // Material and texture fragments begin with two tabs, while objects and geometries begin with
    // the quote of the key.
    EXPECT_EQ(entities[2].bytes.rfind("\t\t\"p_", 0), 0u);
    EXPECT_EQ(entities[3].bytes.rfind("\t\t\"p_tex_uvtest\" : {\"type\":\"standard\",\"params\":{\"wrap\":", 0), 0u);
    for (const auto& e : entities)
        EXPECT_EQ(e.indices, (std::vector<std::size_t>{0, 1})) << narrow(e.name);
    // Every material fragment names the texture it maps by its id.
    bool mapped = false;
    const Json materials = members(entities[2]);
    // A material without a map gives the empty default here, and one entry with the texture id is
    // enough to set mapped.
    for (const auto& [key, value] : materials.items())
        mapped = mapped || value["params"].value("map", "") == "p_tex_uvtest";
    EXPECT_TRUE(mapped);
    expectOutsideAccepts("geometries", "{" + joined(entities[1]) + "}");
    expectOutsideAccepts("textures", "{" + joined(entities[3]) + "}");
}

TEST(VistelObjectEncoder, SkippedTexturesWriteNoMapAndNoTextureEntity) {
    StartedCodecs started;
    Generation g;
    ASSERT_EQ(g.run(OBJECTS, {texturedLot(L"a", L"builtin:uvtest.png")},
                    [](mox::AttributeMapBuilder& b) { b.setString(L"textureEnable", L"SKIP"); }),
              mox::STATUS_OK);
    EXPECT_EQ(g.output.entity(L"textures"), nullptr);
    // The next line follows this pointer, so a missing entity has to end the test here.
    ASSERT_NE(g.output.entity(L"materials"), nullptr);
    EXPECT_EQ(g.output.entity(L"materials")->bytes.find("\"map\""), std::string::npos);
}

TEST(VistelObjectEncoder, NoEncodedShapeOpensNoEntity) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    Generation g;
    Lot bare = quadLot(L"bare");
    bare.layerAttributes = false;
    g.run(OBJECTS, {bare});
    // The list is empty, not filled with empty entities: a run without fragments does not open
    // even the objects entity.
    EXPECT_TRUE(g.output.entities.empty());
    EXPECT_TRUE(logged(log, L"JSON Encoder: no scene objects have been generated (or all are empty)."));
}

TEST(VistelObjectEncoder, WithoutMaterialsEveryMeshGetsTheDefaultMaterialOnce) {
    StartedCodecs started;
    Generation g;
    const std::vector<Lot> lots = {texturedLot(L"a", L"builtin:uvtest.png"), quadLot(L"b", 3)};
    ASSERT_EQ(g.run(OBJECTS, lots), mox::STATUS_OK);
    // The baseline: with materials on, the two lots give two entries. In the second run both fall
    // back to the same one.
    EXPECT_EQ(members(*g.output.entity(L"materials")).size(), 2u);
    Generation plain;
    ASSERT_EQ(plain.run(OBJECTS, lots, [](mox::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); }),
              mox::STATUS_OK);
    const Json materials = members(*plain.output.entity(L"materials"));
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials.begin().key(), "TownforgeMaterial");
    EXPECT_FALSE(materials.begin().value()["params"].contains("map"));
}

// comp(e) { all : Edge }, Edge making a Leaf successor of its edge: every leaf is an edge.
const std::string EDGE_RULES =
    "class T\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\npool rule:Edge()V\npool rule:Leaf()V\n"
    "method Leaf ()V\n  is-rule\n  code\n    return\n  end\nend\n"
    "method Edge ()V\n  is-rule\n  code\n    sipush rule:Leaf()V\n    iconst_2\n"
    "    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n"
    "method Lot ()V\n  is-rule\n  code\n"
    "    getstatic enum:CompSelector.e\n"
    "    iconst_0\n    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n"
    "    dup\n    getstatic enum:Comp.all\n    ldc2_w double:0\n    iconst_1\n    iconst_0\n"
    "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Comp;DZI)Lcom/vorn/rx/SplitNode;\n"
    "    dup\n    sipush rule:Edge()V\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
    "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n"
    "    invokestatic builtin:comp(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)V\n"
    "    return\n  end\nend\n";

TEST(VistelObjectEncoder, EdgesOnlyGiveTheWarningAndEncodeFailed) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    // The same lot encodes without trouble under the default rules in other tests, so the empty
    // result comes from these rules, which leave nothing but edges.
    Generation g(EDGE_RULES);
    g.run(OBJECTS, {quadLot(L"a")});
    EXPECT_TRUE(logged(log, L"JSON Encoder: generation result is empty, ignoring initial shape 0"));
    ASSERT_EQ(g.output.errors.size(), 1u);
    // Compares just the start of the error text, so the wording after it can change.
    EXPECT_EQ(g.output.errors[0].rfind(L"0 43 ", 0), 0u) << narrow(g.output.errors[0]);
    EXPECT_TRUE(g.output.entities.empty());
}

TEST(VistelObjectEncoder, AFailedFragmentWriteFailsTheCall) {
    StartedCodecs started;
    Generation g;
    // Has to be set before run(), as the output answers the write callbacks with it during the
    // run.
    g.output.writeStatus = mox::STATUS_FILE_WRITE_FAILED;
    testsupport::CapturingLogHandler log;
    EXPECT_EQ(g.run(OBJECTS, {quadLot(L"a")}), mox::STATUS_FILE_WRITE_FAILED);
    // The very first write fails, so one entity is open and no other follows. It still has to be
    // closed on the way out.
    ASSERT_EQ(g.output.entities.size(), 1u);
    EXPECT_TRUE(g.output.entities[0].closed);
    EXPECT_TRUE(logged(log, L"Received error 'Could not write to file.' from callback while writing a Vistel object."));
}

TEST(VistelObjectEncoder, AFailedCloseFailsTheCall) {
    StartedCodecs started;
    Generation g;
    g.output.closeStatus = mox::STATUS_FILE_WRITE_FAILED;
    EXPECT_EQ(g.run(OBJECTS, {quadLot(L"a")}), mox::STATUS_FILE_WRITE_FAILED);
    // Here the writes succeed and closing the first entity fails, which keeps the encoder from
    // opening the next one.
    EXPECT_EQ(g.output.entities.size(), 1u);
}

} // namespace
