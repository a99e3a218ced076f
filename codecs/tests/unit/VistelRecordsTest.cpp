#include "VistelSupport.h"

#include "moxx/StatusException.h"
#include "vistel/VistelObject.h"

#include <cmath>

namespace {

using namespace vistelt;

TEST(VistelRecords, UniqueNamesDropTrailingDigitsBehindTheDelimiter) {
    struct Case {
        std::wstring delimiter;
        std::vector<std::wstring> names, expected;
    };
    for (const Case& c : std::vector<Case>{
             {L"", {L"parcel", L"parcel", L"parcel7"}, {L"parcel", L"parcel1", L"parcel2"}},
             {L"_", {L"brick", L"brick", L"brick_9"}, {L"brick", L"brick_1", L"brick_2"}},
             {L"", {L"A1", L"A1"}, {L"A", L"A1"}},
             {L"", {L"12", L"12"}, {L"12", L"121"}},
             {L"_", {L"", L""}, {L"unnamed", L"unnamed_1"}},
             // A candidate already taken is passed over.
             {L"", {L"b1x", L"b", L"b"}, {L"b1x", L"b", L"b1"}},
         }) {
        UniqueNameRegistry registry;
        std::vector<std::wstring> got;
        for (const auto& name : c.names)
            got.push_back(registry.makeUnique(name, c.delimiter));
        EXPECT_EQ(got, c.expected) << narrow(c.names.back());
    }
}

// One initial shape with an object record around one mesh.
struct Record {
    explicit Record(const Lot& lot = quadLot(L"lot"), const std::vector<std::shared_ptr<moxx::Mesh>>& meshes = {})
        : started(), generation(), shape(generation.makeShape(lot)), context({shape.get()}, &generation.output),
          object(context, 0, VistelObjectOptions::RELATIVE_TO_GROUND) {
        moxx::GeometryBuilder builder;
        if (meshes.empty())
            builder.addMesh(mesh({L"tri", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {{0, 1, 2}}, {}, {}, {}, {}}, material(L"m")));
        for (const auto& m : meshes)
            builder.addMesh(m);
        object.geometries.push_back(builder.createSharedAndReset());
        object.materials.push_back({material(L"m")});
        object.transformations.push_back(moxx::EncodePreparator::IDENTITY);
        object.offset = {0, 0, 0};
        object.location = {0, 0, 0};
    }
    Json written(std::int32_t metadata) {
        rapidjson::StringBuffer buffer;
        VistelWriter writer(buffer);
        writer.StartObject();
        object.writeJSON(writer, generation.output, metadata, true, nullptr);
        writer.EndObject();
        return parse(buffer.GetString());
    }
    StartedCodecs started;
    Generation generation;
    moxx::MOXUtils::ObjectPtr<const mox::InitialShape> shape;
    TestContext context;
    VistelObject object;
};

TEST(VistelRecords, ReportsGroupByTheTextBeforeTheFirstDot) {
    Record r;
    r.object.name = L"lot";
    r.object.floatReports = {{"a.b", {1}}, {"a.c", {3}}, {"x.a", {0}}, {"x.b", {0}}, {"n", {NAN, 2}}};
    r.object.boolReports = {{"flag", {true, false}}};
    r.object.stringReports = {{"a.s", {"text"}}};
    const Json reports = r.written(VistelObjectOptions::METADATA_REPORTS)["lot"]["params"]["reports"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : reports.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "a.b", "a.c", "a.s", "flag", "n", "x", "x.a", "x.b"}));
    // The string report counts into group a as a value that is not a number.
    EXPECT_EQ(reports["a"], Json::parse("[3, 100, 4, 100, 2, 1, 3, 1]"));
    EXPECT_EQ(reports["a.b"], Json::parse("[1, 33.33, 1, 25, 1, 1, 1, 0]"));
    EXPECT_EQ(reports["a.c"], Json::parse("[1, 33.33, 3, 75, 3, 3, 3, 0]"));
    EXPECT_EQ(reports["flag"], Json::parse("[2, 100, 0, 100, 0, 0, 0, 2]"));
    EXPECT_EQ(reports["n"], Json::parse("[2, 100, 2, 100, 2, 2, 2, 1]"));
    // A group summing to 0 gives every member 100 as its share of the sum.
    EXPECT_EQ(reports["x.a"], Json::parse("[1, 50, 0, 100, 0, 0, 0, 0]"));
}

TEST(VistelRecords, TwoFloatReportsOfOneGroupGiveThreeEntries) {
    Record r;
    r.object.name = L"lot";
    r.object.floatReports = {{"a.b", {1}}, {"a.c", {3}}};
    EXPECT_EQ(r.written(VistelObjectOptions::METADATA_REPORTS)["lot"]["params"]["reports"],
              Json::parse(R"({"a":[2,100,4,100,2,1,3,0],"a.b":[1,50,1,25,1,1,1,0],"a.c":[1,50,3,75,3,3,3,0]})"));
}

TEST(VistelRecords, MetadataModesChooseTheBlocks) {
    Lot lot = quadLot(L"lot");
    Record r(lot);
    r.object.name = L"lot";
    const auto params = [&r](std::int32_t mode) { return r.written(mode)["lot"]["params"]; };
    EXPECT_EQ(params(VistelObjectOptions::METADATA_ALL)["attributes"], Json::object());
    EXPECT_EQ(params(VistelObjectOptions::METADATA_ALL)["reports"], Json::object());
    EXPECT_FALSE(params(VistelObjectOptions::METADATA_NONE).contains("attributes"));
    EXPECT_FALSE(params(VistelObjectOptions::METADATA_NONE).contains("reports"));
    EXPECT_TRUE(params(VistelObjectOptions::METADATA_ATTRIBUTES).contains("attributes"));
    EXPECT_FALSE(params(VistelObjectOptions::METADATA_ATTRIBUTES).contains("reports"));
    EXPECT_FALSE(params(VistelObjectOptions::METADATA_REPORTS).contains("attributes"));
}

TEST(VistelRecords, AttributesFollowTheMetaDataOrderAndTheirTypes) {
    Lot lot = quadLot(L"lot");
    lot.attributes = [](mox::AttributeMapBuilder& b) {
        b.setFloat(L"/enc/metaData/a", 1.5);
        b.setString(L"/enc/metaData/m", L"text");
        b.setBool(L"/enc/metaData/z", true);
        b.setInt(L"/enc/metaData/i", -4);
        b.setString(L"/enc/metaData/empty", L"");
        const double values[] = {1, 2};
        b.setFloatArray(L"/enc/metaData/array", values, 2);
        b.setString(L"/enc/other", L"not metadata");
        const wchar_t* order[] = {L"/enc/metaData/z", L"/enc/metaData/a", L"/enc/metaData/z"};
        b.setStringArray(L"/enc/metaDataOrder", order, 3);
    };
    Record r(lot);
    testsupport::CapturingLogHandler log;
    r.object.name = L"lot";
    const Json attributes = r.written(VistelObjectOptions::METADATA_ATTRIBUTES)["lot"]["params"]["attributes"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : attributes.items())
        keys.push_back(key);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], "z");
    EXPECT_EQ(keys[1], "a");
    std::sort(keys.begin() + 2, keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "i", "m"}));
    EXPECT_EQ(attributes["z"], true);
    EXPECT_EQ(attributes["a"], 1.5);
    EXPECT_EQ(attributes["i"], -4);
    EXPECT_EQ(attributes["m"], "text");
    EXPECT_TRUE(logged(log, L"ignored empty string attribute in initial shape with key 'empty'"));
}

TEST(VistelRecords, ObjectEntryPlacesTheShapeRelativeToItsLocation) {
    Record r;
    r.object.name = L"lot";
    r.object.prefix = L"p_";
    r.object.offset = {10.25, 2, -3};
    r.object.location = {10.2496, 0.5, 0};
    r.generation.output.coords = [](std::size_t, mox::Callbacks::CoordSelector s, double x, double, double z) {
        return s == mox::Callbacks::COORD_LATITUDE ? z : s == mox::Callbacks::COORD_LONGITUDE ? x : 7.25;
    };
    const Json params = r.written(VistelObjectOptions::METADATA_NONE)["lot"]["params"];
    EXPECT_EQ(params["geometries"], Json::parse(R"([{"geometry":"p_tri","materials":["p_m"],
        "transformation":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}])"));
    EXPECT_EQ(params["translation"], Json::parse("[0, 1.5, -3]"));
    EXPECT_EQ(params["locationLatLon"], Json::parse("[-3, 10.25]"));
    EXPECT_EQ(params["elevation"], 7.25);
    EXPECT_EQ(params["elevationMode"], "relativeToGround");
    EXPECT_EQ(params["layer"], "layer");
    EXPECT_EQ(params["name"], "p_lot");
    EXPECT_EQ(params["extent"], Json::parse("[[10.25, 2, -3], [11.25, 2, -2]]"));
    r.object.layer = L"G.N";
    r.object.extent.reset();
    EXPECT_EQ(r.written(VistelObjectOptions::METADATA_NONE)["lot"]["params"]["layer"], "G.N");
}

TEST(VistelRecords, AnObjectWithoutGeometryWritesNothing) {
    Record r;
    r.object.name = L"lot";
    r.object.geometries.clear();
    rapidjson::StringBuffer buffer;
    VistelWriter writer(buffer);
    writer.StartObject();
    r.object.writeJSON(writer, r.generation.output, VistelObjectOptions::METADATA_ALL, true, nullptr);
    writer.EndObject();
    EXPECT_STREQ(buffer.GetString(), "{}");
}

// The extent of an instance turned by 45 degrees about y and mirrored in x: every corner of the
// unit box counts, not only the two extreme ones.
TEST(VistelRecords, ExtentOfARotatedInstanceSpansAllCorners) {
    Record r(quadLot(L"lot"),
             {mesh({L"cube", {0, 0, 0, 1, 1, 1, 1, 0, 0}, {{0, 1, 2}}, {}, {}, {}, {}}, material(L"m"))});
    const double c = std::sqrt(0.5);
    r.object.transformations[0] = {-c, 0, -c, 0, 0, 1, 0, 0, c, 0, -c, 0, 5, 0, 0, 1};
    r.object.offset = {1, 2, 3};
    const moxx::BoundingBox& box = r.object.computeExtent();
    // Corners (x, z) of the unit square map to (-c x + c z, -c x - c z) before the move by (5, 0, 0).
    EXPECT_NEAR(box.getMin()[0], 5 - c + 1, 1e-12);
    EXPECT_NEAR(box.getMax()[0], 5 + c + 1, 1e-12);
    EXPECT_NEAR(box.getMin()[1], 0 + 2, 1e-12);
    EXPECT_NEAR(box.getMax()[1], 1 + 2, 1e-12);
    EXPECT_NEAR(box.getMin()[2], -2 * c + 3, 1e-12);
    EXPECT_NEAR(box.getMax()[2], 0 + 3, 1e-12);
}

// One mesh placed four times, three times in brick and once in glass.
TEST(VistelRecords, StatisticsCountInstancesAndMaterialUsesPerMesh) {
    Record r;
    r.object.name = L"lot";
    const auto geometry = r.object.geometries[0];
    r.object.geometries.assign(4, geometry);
    r.object.transformations.assign(4, moxx::EncodePreparator::IDENTITY);
    r.object.materials = {{material(L"brick")}, {material(L"glass")}, {material(L"brick")}, {material(L"brick")}};
    VistelGeometryStats stats;
    rapidjson::StringBuffer buffer;
    VistelWriter writer(buffer);
    writer.StartObject();
    r.object.writeJSON(writer, r.generation.output, VistelObjectOptions::METADATA_NONE, true, &stats);
    writeVistelMesh(*geometry->getMeshes()[0], "tri", true, writer, true, &stats);
    writer.EndObject();
    ASSERT_EQ(stats.entries().size(), 1u);
    const VistelGeometryStats::Entry& entry = stats.entries()[0];
    EXPECT_EQ(entry.name, L"tri");
    EXPECT_EQ(entry.polygonCount, 1);
    EXPECT_EQ(entry.instanceOccurrences, 4);
    EXPECT_EQ(materialUsesText(entry), L"brick(3),glass(1),");
}

std::string meshText(const moxx::Mesh& m, bool base64) {
    rapidjson::StringBuffer buffer;
    VistelWriter writer(buffer);
    writer.StartObject();
    writeVistelMesh(m, "g", base64, writer, true, nullptr);
    writer.EndObject();
    return buffer.GetString();
}

TEST(VistelRecords, MeshEntriesGroupFacesByMaterial) {
    StartedCodecs started;
    moxx::MeshBuilder builder;
    builder.setName(L"two");
    builder.addVertexCoords({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
    builder.addMaterial(material(L"a"));
    builder.addMaterial(material(L"b"));
    const std::vector<std::vector<std::uint32_t>> faces = {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
    const std::uint32_t materials[] = {0, 0, 1};
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::size_t face = builder.addFace();
        builder.setFaceVertexIndices(face, faces[f]);
        builder.setFaceMaterialIndex(face, materials[f]);
    }
    const auto m = builder.createSharedAndReset();
    const Json plain = parse(meshText(*m, false))["g"]["params"];
    ASSERT_EQ(plain["faces"].size(), 2u);
    EXPECT_EQ(plain["faces"][0],
              Json::parse(R"({"type":"triangle","indices":{"position":[0,1,2,0,2,3],"normal":[]}})"));
    EXPECT_EQ(plain["faces"][1]["indices"]["position"], Json::parse("[1,2,3]"));
    EXPECT_FALSE(plain["vertexAttr"].contains("uv0"));
    EXPECT_EQ(plain["vertexAttr"]["position"]["data"], Json::parse("[0,0,0,1,0,0,1,0,1,0,0,1]"));
    EXPECT_EQ(plain["vertexAttr"]["position"]["size"], 3);
    const Json encoded = parse(meshText(*m, true))["g"]["params"];
    EXPECT_EQ(encoded["faces"][0]["indices"]["normal"], "");
    EXPECT_EQ(encoded["faces"][1]["indices"]["position"], "AQAAAAIAAAADAAAA");
    EXPECT_EQ(encoded["vertexAttr"]["position"]["data"].get<std::string>().size(), 64u);
    expectOutsideAccepts("geometries", meshText(*m, true));
    expectOutsideAccepts("geometries", meshText(*m, false));
}

TEST(VistelRecords, AFaceWithoutCoordinatesKeepsUV0InStepWithPosition) {
    StartedCodecs started;
    // Two triangles of one material; only the first has coordinates of set 0.
    const auto m = mesh({L"mixed",
                         {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1},
                         {{0, 1, 2}, {0, 2, 3}},
                         {},
                         {},
                         {0, 0, 1, 0, 1, 1},
                         {{0, 1, 2}}},
                        material(L"m"));
    const Json params = parse(meshText(*m, false))["g"]["params"];
    EXPECT_EQ(params["faces"][0]["indices"]["uv0"], Json::parse("[0,1,2,0,0,0]"));
    EXPECT_EQ(params["vertexAttr"]["uv0"]["size"], 2);
    expectOutsideAccepts("geometries", meshText(*m, true));
}

TEST(VistelRecords, AGroupThatIsNotMadeOfTrianglesIsIllegalGeometry) {
    StartedCodecs started;
    const auto quad = mesh(QUAD, material(L"m"));
    try {
        meshText(*quad, true);
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_GEOMETRY);
    }
}

} // namespace
