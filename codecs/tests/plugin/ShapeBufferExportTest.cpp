// The ShapeBuffer encoder through mox::generate with the real plug-in; GDAL's shape buffer
// reader reads every record written.

#include "CodecsTestSupport.h"
#include "ShapeBufferOutsideReader.h"

#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/Texture.h"

#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/LBCAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

using namespace codecstest;
using namespace sbtest;

const wchar_t* const ENCODER = L"com.vorn.mox.codecs.ShapeBufferEncoder";
// Type descriptor of a string argument, spliced into the call signatures below. It has to stay
// above REPORT, because constants in one file are initialised in the order they are defined.
const std::string S = "Ljava/lang/String;";

struct PluginLibrary : Library {
    // The log level can be raised by tests that compare the library's messages.
    explicit PluginLibrary(mox::LogLevel level = mox::LOG_INFO) : Library({L"" MOX_CODECS_DIR}, level) {}
};

// Lot runs the code; Part (a leaf made by a successor) reports ("part", 1).
std::string rules(const std::string& lotCode) {
    // The given code is pasted between "code" and the final "return" of Lot, so each of its lines
    // must end in a newline and it must not return by itself. With no code Lot does nothing, and
    // the initial shape's own geometry is what gets encoded.
    return "class T\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\npool rule:Part()V\n"
           "method Lot ()V\n  is-rule\n  code\n" +
           lotCode +
           "    return\n  end\nend\n"
           "method Part ()V\n  is-rule\n  code\n    ldc \"part\"\n    dconst_1\n    invokestatic builtin:report(" +
           S + "D)V\n    return\n  end\nend\n";
}
// Pushes the key and then the value, in the order of the signature, and so reports ("lot", 2.5)
// once for each initial shape.
const std::string REPORT = "    ldc \"lot\"\n    ldc2_w 2.5\n    invokestatic builtin:report(" + S + "D)V\n";
// Repeats one block three times, so Lot makes three Part successors with equal geometry; the tests
// can tell them apart only by their shape ids.
const std::string THREE_PARTS = [] {
    std::string code;
    for (int i = 0; i < 3; ++i)
        code += "    sipush rule:Part()V\n    iconst_2\n    invokestatic builtin:_$createShape()V\n";
    return code;
}();

// Output kept in memory: each entity with its statistics, and the report traffic in order.
class Recorder final : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    struct Entity {
        std::wstring name;
        mox::ContentType type;
        std::vector<std::uint8_t> bytes;
        std::vector<mox::ContentType> statistics;
        std::vector<std::size_t> indices;
    };
    // Entities stay in the order they were opened, and a handle is the position in this list plus
    // one.
    std::vector<Entity> entities;
    std::vector<std::wstring> reports;
    // Filled by generateError, which is where the tests look for the host's status after a failed
    // export.
    std::vector<std::pair<mox::Status, std::wstring>> errors;
    // Statuses the host answers with.
    mox::Status openStatus = mox::STATUS_OK;
    // Set before the run; the bytes of a refused write are still recorded.
    mox::Status writeStatus = mox::STATUS_OK;
    // Set by the first close of whichever entity, so it is conclusive only in a test that writes a
    // single one.
    bool closed = false;

    bool supportsSeeking() const override { return false; }
    // Hands out the new size of the list as the handle: the first entity gets 1, the second 2.
    // That leaves 0 free for a refused open, which records nothing, so a test can check that the
    // list stayed empty.
    std::uint64_t open(const wchar_t*, mox::ContentType type, const wchar_t* name, StringEncoding, OpenMode,
                       mox::Status* status) override {
        if (status != nullptr)
            *status = openStatus;
        if (openStatus != mox::STATUS_OK)
            return 0;
        entities.push_back({name, type, {}, {}, {}});
        return entities.size();
    }
    // Appends, so a record that arrives in several writes ends up in one piece. An unknown handle
    // makes at() throw instead of touching other memory.
    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override {
        auto& e = entities.at(handle - 1).bytes;
        e.insert(e.end(), bytes, bytes + size);
        return writeStatus;
    }
    // Text is accepted but not kept, and seek and tell are mere stubs; only binary writes reach an
    // entity's bytes.
    mox::Status writeString(std::uint64_t, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, mox::Status*) override { return 0; }
    // Keeps just the content type of each call, in call order, which is enough to see whether
    // statistics were logged and for what.
    mox::Status logStats(std::uint64_t handle, const std::size_t*, std::size_t, mox::ContentType type,
                         const mox::AttributeMap*) override {
        entities.at(handle - 1).statistics.push_back(type);
        return mox::STATUS_OK;
    }
    // The indices name the initial shapes the entity was made from. They are copied, as the
    // pointer is the caller's.
    mox::Status close(std::uint64_t handle, const std::size_t* indices, std::size_t count) override {
        entities.at(handle - 1).indices.assign(indices, indices + count);
        closed = true;
        return mox::STATUS_OK;
    }
    mox::Status openLumoReportBlock(const wchar_t* name) override {
        reports.push_back(L"open " + std::wstring(name));
        return mox::STATUS_OK;
    }
    mox::Status closeLumoReportBlock() override {
        reports.push_back(L"close");
        return mox::STATUS_OK;
    }
    // Records the shape id and the key, as in "-1 lot_sum", and drops the value, so these tests
    // say nothing about the reported numbers.
    mox::Status lumoReportFloat(std::size_t, std::int32_t shapeID, const wchar_t* key, double) override {
        reports.push_back(std::to_wstring(shapeID) + L" " + key);
        return mox::STATUS_OK;
    }
    mox::Status generateError(std::size_t, mox::Status status, const wchar_t* message) override {
        errors.emplace_back(status, message);
        return mox::STATUS_OK;
    }

    std::vector<std::wstring> names() const {
        std::vector<std::wstring> out;
        for (const auto& e : entities)
            out.push_back(e.name);
        return out;
    }
};

// One initial shape. By default its footprint is a single face, 6 wide in x and 4 deep in z, lying
// at height 0. The index, count and hole lists must be changed together with the coordinates.
struct Lot {
    std::wstring name;
    std::wstring layer;
    std::vector<double> coords{0, 0, 0, 0, 0, 4, 6, 0, 4, 6, 0, 0};
    std::vector<std::uint32_t> indices{0, 1, 2, 3};
    std::vector<std::uint32_t> counts{4};
    std::vector<std::uint32_t> holes{};
    bool textured = false;
};

using Options = std::function<void(mox::AttributeMapBuilder&)>;

// Owns everything one export needs and keeps its output for inspection. A further run on the same
// object would append to that output, so the tests create a new Export for each run.
class Export {
public:
    // Assembles the rules and maps two keys to memory URIs: the rule file and a raw texture. The
    // query describes the pixels as 4 by 2, which has to agree with the 8 pixels from
    // textureBytes.
    explicit Export(const std::string& lotCode = "")
        : ruleBytes(testsupport::lbc::assemble(rules(lotCode))), texture(textureBytes()),
          resolveMap(makeResolveMap(
              {{L"rules.lbc",
                moxx::URIUtils::createMemoryURI(ruleBytes.data(), ruleBytes.size(), L".lbc")->getWideString()},
               {L"tex.raw",
                moxx::URIUtils::addQuery(moxx::URI::create(memoryURI(texture, L".raw")), L"width=4&height=2&format=3")
                    ->getWideString()}})) {}

    // workers < 0: the library's default.
    mox::Status run(const std::vector<Lot>& lots, const Options& set = {}, std::int32_t workers = -1) {
        // The smart pointers in the first two lists own the objects, while the third only borrows
        // them for the call. All three must live until generate returns.
        std::vector<MapPtr> attributes;
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raw;
        for (const Lot& lot : lots) {
            BuilderPtr a(mox::AttributeMapBuilder::create());
            a->setString(L"/enc/layerUID", lot.layer.c_str());
            attributes.emplace_back(a->createAttributeMap());
            mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
            EXPECT_EQ(builder->setGeometry(lot.coords.data(), lot.coords.size(), lot.indices.data(), lot.indices.size(),
                                           lot.counts.data(), lot.counts.size(), lot.holes.data(), lot.holes.size()),
                      mox::STATUS_OK);
            if (lot.textured) {
                // One coordinate pair for each corner, addressed with the same indices as the
                // footprint: (0, 0, 0) gets (0, 0) and (6, 0, 4) gets (1, 1), so the texture
                // covers the face exactly once.
                const double uvs[] = {0, 0, 0, 1, 1, 1, 1, 0};
                EXPECT_EQ(builder->setUVs(uvs, 8, lot.indices.data(), lot.indices.size(), lot.counts.data(),
                                          lot.counts.size(), 0),
                          mox::STATUS_OK);
                const wchar_t* keys[] = {L"tex.raw"};
                EXPECT_EQ(builder->resolveTextures(keys, 1, nullptr, lot.counts.size(), resolveMap.get(), nullptr),
                          mox::STATUS_OK);
            }
            // Every lot starts with the rule Lot and the same seed, 0, so that repeated exports
            // can be compared.
            builder->setAttributes(L"rules.lbc", L"Lot", 0, lot.name.c_str(), attributes.back().get(),
                                   resolveMap.get());
            // The shape is taken into the owning list before the builder goes, and its position
            // there is the index that entities later report.
            shapes.emplace_back(builder->createInitialShapeAndReset());
            builder->destroy();
            raw.push_back(shapes.back().get());
        }
        // Holds just the options the test asks for; the encoder's own validation then turns them
        // into the full map that generate receives.
        BuilderPtr requested(mox::AttributeMapBuilder::create());
        if (set)
            set(*requested);
        const MapPtr requestedMap(requested->createAttributeMap());
        const mox::EncoderInfo* info = mox::createEncoderInfo(ENCODER);
        EXPECT_NE(info, nullptr);
        const mox::AttributeMap* validated = nullptr;
        info->createValidatedOptionsAndStates(requestedMap.get(), &validated);
        info->destroy();
        const MapPtr options(validated);
        const wchar_t* ids[] = {ENCODER};
        const mox::AttributeMap* optionList[] = {options.get()};
        BuilderPtr generateOptions(mox::AttributeMapBuilder::create());
        // The key is left out for a negative count, whereas 0 is passed on as an explicit setting.
        if (workers >= 0)
            generateOptions->setInt(L"numberWorkerThreads", workers);
        const MapPtr generateMap(generateOptions->createAttributeMap());
        return mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList, &output, nullptr, nullptr, nullptr,
                             generateMap.get());
    }

    // Every record GDAL reads, with the record's kind word.
    OutsideRecord outside(std::size_t entity) const {
        const auto& bytes = output.entities.at(entity).bytes;
        const OutsideRecord r = readWithGDAL(bytes);
        // A read error is reported but does not stop the test, so callers still assert the number
        // of polygons before they index into them.
        EXPECT_EQ(r.error, OGRERR_NONE) << narrow(output.entities.at(entity).name);
        return r;
    }

    // Red climbs by 30 a pixel from 0 to 210, green falls by 20 from 200 to 60, and blue stays at
    // 90. The three channels thus have different means, 105, 130 and 90, and a swap of channels
    // would show.
    static std::string textureBytes() {
        std::string pixels;
        for (int i = 0; i < 8; ++i)
            pixels += std::string{char(30 * i), char(200 - 20 * i), char(90)};
        return pixels;
    }

    // Members are initialised in this order, and the resolve map's initialiser reads both buffers,
    // so they must stay declared above it.
    std::vector<std::uint8_t> ruleBytes;
    std::string texture;
    ResolveMapPtr resolveMap;
    Recorder output;
};

// Reads the first four bytes in the machine's own byte order. Copying them avoids an unaligned
// access; the buffer must hold at least four bytes.
std::uint32_t typeWord(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t type = 0;
    std::memcpy(&type, bytes.data(), 4);
    return type;
}

TEST(ShapeBufferExportTest, DefaultsWriteOneModelPerInitialShapeWithItsReports) {
    PluginLibrary library(mox::LOG_DEBUG);
    // Created after the library here, so it holds the messages of the export and not those of
    // start-up.
    testsupport::CapturingLogHandler log;
    Export run(REPORT);
    ASSERT_EQ(run.run({{L"lot0", L""}}), mox::STATUS_OK);
    EXPECT_TRUE(run.output.errors.empty());
    EXPECT_TRUE(logged(log, L"layer of initial shape 0 cannot be determined, trying to use settings of first layer"));
    ASSERT_EQ(run.output.names(), std::vector<std::wstring>{L"-1_model"});
    const auto& entity = run.output.entities[0];
    EXPECT_EQ(entity.type, mox::CT_GEOMETRY);
    EXPECT_EQ(entity.indices, std::vector<std::size_t>{0});
    EXPECT_TRUE(entity.statistics.empty());
    // FULL: the summarising accumulator's values of the whole initial shape.
    EXPECT_EQ(run.output.reports, (std::vector<std::wstring>{L"open lot0", L"-1 lot_n", L"-1 lot_sum", L"-1 lot_avg",
                                                             L"-1 lot_min", L"-1 lot_max", L"close"}));
    // Only the low byte is compared, because the word may carry further bits above it.
    EXPECT_EQ(typeWord(entity.bytes) & 0xFF, 54u);
    // Triangulated: the footprint's two triangles, every corner (x, -z, y) of a footprint point.
    const OutsideRecord gdal = run.outside(0);
    ASSERT_EQ(gdal.polygons.size(), 2u) << gdal.wkt;
    const std::vector<Point3> corners{{0, 0, 0}, {0, -4, 0}, {6, -4, 0}, {6, 0, 0}};
    const auto near = [](const Point3& a, const Point3& b) {
        return std::abs(a[0] - b[0]) < 1e-5 && std::abs(a[1] - b[1]) < 1e-5 && std::abs(a[2] - b[2]) < 1e-5;
    };
    // The footprint point (6, 0, 4), for example, must appear as (6, -4, 0). The test is
    // one-sided: it rejects a foreign corner but does not ask that all four be used.
    for (const auto& p : gdal.polygons)
        for (const auto& c : p.outer)
            EXPECT_TRUE(std::any_of(corners.begin(), corners.end(), [&](const Point3& k) { return near(k, c); }))
                << gdal.wkt;
}

TEST(ShapeBufferExportTest, FeaturesPerLeafCarryTheirOwnReports) {
    PluginLibrary library;
    Export run(THREE_PARTS);
    ASSERT_EQ(run.run({{L"lot0", L""}},
                      [](auto& b) {
                          // Layer options are arrays with one entry per layer, so a single entry
                          // configures layer 0.
                          const wchar_t* perLeaf[] = {L"FEATURE_PER_LEAF_SHAPE"};
                          b.setStringArray(L"featureGranularity", perLeaf, 1);
                      }),
              mox::STATUS_OK);
    const auto names = run.output.names();
    ASSERT_EQ(names.size(), 3u);
    std::vector<std::wstring> expected;
    for (const auto& name : names) {
        // Shape ids are not known beforehand, so the expected reports are built from the names:
        // "5_model" would call for "open lot0", "5 part" and "close". This also proves that
        // reports come in the order of the entities.
        const std::wstring id = name.substr(0, name.find(L'_'));
        EXPECT_EQ(name, id + L"_model");
        expected.insert(expected.end(), {L"open lot0", id + L" part", L"close"});
        // The distance from the start of the list gives the entity's index; it works only because
        // the loop variable is a reference into the list.
        EXPECT_EQ(run.outside(&name - names.data()).polygons.size(), 2u);
    }
    EXPECT_EQ(run.output.reports, expected);
    EXPECT_NE(names[0], names[1]);

    Export silent(THREE_PARTS);
    // Without the granularity option the three parts are merged into one model, here with
    // reporting switched off.
    ASSERT_EQ(silent.run({{L"lot0", L""}}, [](auto& b) { b.setString(L"emitReports", L"NONE"); }), mox::STATUS_OK);
    EXPECT_EQ(silent.output.names(), std::vector<std::wstring>{L"-1_model"});
    EXPECT_TRUE(silent.output.reports.empty());
}

TEST(ShapeBufferExportTest, LayersAreFoundByTheirExactUID) {
    PluginLibrary library;
    Export run;
    ASSERT_EQ(run.run({{L"first", L"Layer"}, {L"second", L"layer"}},
                      [](auto& b) {
                          // The three arrays are parallel: layer 0 is "a" with models and no
                          // footprint, layer 1 is "Layer" with a footprint polygon and no models.
                          const wchar_t* uids[] = {L"a", L"Layer"};
                          b.setStringArray(L"layerUID", uids, 2);
                          const bool models[] = {true, false};
                          b.setBoolArray(L"generateModels", models, 2);
                          const wchar_t* initial[] = {L"shapeNull", L"shapeGeneralPolygon"};
                          b.setStringArray(L"encodeInitialShapes", initial, 2);
                      }),
              mox::STATUS_OK);
    // "Layer": layer 1, its polygon only; "layer" matches nothing and takes layer 0.
    ASSERT_EQ(run.output.names(), (std::vector<std::wstring>{L"-1_initialshape", L"-1_model"}));
    // Both names begin with -1, so the indices are what ties each entity to its initial shape.
    EXPECT_EQ(run.output.entities[0].indices, std::vector<std::size_t>{0});
    EXPECT_EQ(run.output.entities[1].indices, std::vector<std::size_t>{1});
    EXPECT_EQ(typeWord(run.output.entities[0].bytes), 19u);
    // The footprint's geometry is prepared like the models': two closed triangles.
    const OutsideRecord polygon = run.outside(0);
    ASSERT_EQ(polygon.polygons.size(), 2u) << polygon.wkt;
    // A closed ring repeats its first point, so a triangle has four.
    EXPECT_EQ(polygon.polygons[0].outer.size(), 4u);
}

// Plain buildings are fetched where they were derived, textured ones and all under "writeLog" at
// their turn: the records, reports and messages are the same either way, for any worker count.
TEST(ShapeBufferExportTest, FeaturesAreTheSameWhereverTheyAreFetched) {
    PluginLibrary library(mox::LOG_DEBUG);
    std::vector<Lot> lots;
    for (int i = 0; i < 12; ++i) {
        Lot lot{L"lot" + std::to_wstring(i), L""};
        // Steps through the x values only. Lots are 6 wide and 10 apart, so lot 2 spans 20 to 26
        // and no two touch.
        for (std::size_t c = 0; c < lot.coords.size(); c += 3)
            lot.coords[c] += 10.0 * i;
        // Lots 1, 4, 7 and 10 are textured, so both ways of fetching alternate within one export.
        lot.textured = i % 3 == 1;
        lots.push_back(lot);
    }
    struct Output {
        std::vector<std::wstring> names;
        std::vector<std::vector<std::uint8_t>> bytes;
        std::vector<std::wstring> reports;
        std::vector<std::wstring> messages;
    };
    const auto exported = [&](std::int32_t workers, bool writeLog) {
        // A new handler for each export keeps the messages of one run apart from those of the
        // next.
        testsupport::CapturingLogHandler log;
        Export run(REPORT + THREE_PARTS);
        EXPECT_EQ(run.run(
                      lots, [&](auto& b) { b.setBool(L"writeLog", writeLog); }, workers),
                  mox::STATUS_OK);
        EXPECT_TRUE(run.output.errors.empty());
        Output out{run.output.names(), {}, run.output.reports, {}};
        for (const auto& entity : run.output.entities)
            out.bytes.push_back(entity.bytes);
        for (const auto& entry : log.entries())
            out.messages.push_back(entry.message);
        return out;
    };
    // The reference uses no worker threads and has the log option on, so every feature is fetched
    // at its turn; the other combinations are measured against it.
    const Output reference = exported(0, true);
    ASSERT_EQ(reference.names.size(), 12u);
    // Only the first element spells out its type, which fixes it for the rest of the list.
    for (const auto& [workers, writeLog] : {std::pair{0, false}, {1, false}, {4, false}, {4, true}}) {
        SCOPED_TRACE(testing::Message() << workers << " workers, writeLog " << writeLog);
        const Output out = exported(workers, writeLog);
        EXPECT_EQ(out.names, reference.names);
        // Compared as a plain condition, since a failed EXPECT_EQ would print the contents of the
        // records.
        EXPECT_TRUE(out.bytes == reference.bytes);
        EXPECT_EQ(out.reports, reference.reports);
        EXPECT_EQ(out.messages, reference.messages);
    }
}

TEST(ShapeBufferExportTest, UntriangulatedFacesKeepTheirHolesAsInnerRings) {
    PluginLibrary library;
    Export run;
    Lot lot{L"holed", L""};
    // The first four points form a square of side 10, the last four a square from 2 to 4 inside
    // it, running round in the opposite direction.
    lot.coords = {0, 0, 0, 0, 0, 10, 10, 0, 10, 10, 0, 0, 2, 0, 2, 4, 0, 2, 4, 0, 4, 2, 0, 4};
    lot.indices = {0, 1, 2, 3, 4, 5, 6, 7};
    lot.counts = {4, 4};
    // Reads as: face 0 has face 1 as a hole, and the largest 32-bit value ends the list for that
    // face.
    lot.holes = {0, 1, 0xFFFFFFFFu};
    ASSERT_EQ(run.run({lot},
                      [](auto& b) {
                          b.setBool(L"triangulateMeshes", false);
                          b.setBool(L"writeLog", true);
                      }),
              mox::STATUS_OK);
    ASSERT_EQ(run.output.names(), std::vector<std::wstring>{L"-1_model"});
    // The log option also produces the statistics, first for geometry and then for materials; the
    // default export has none.
    EXPECT_EQ(run.output.entities[0].statistics, (std::vector<mox::ContentType>{mox::CT_GEOMETRY, mox::CT_MATERIAL}));
    const OutsideRecord gdal = run.outside(0);
    ASSERT_EQ(gdal.polygons.size(), 1u) << gdal.wkt;
    // Four corners and the repeated first point.
    EXPECT_EQ(gdal.polygons[0].outer.size(), 5u);
    ASSERT_EQ(gdal.polygons[0].inner.size(), 1u);
    EXPECT_TRUE(gdal.holesInside) << gdal.wkt;
}

// A host that cannot take a record ends the encode with its own status; an entity it opened is
// closed first.
TEST(ShapeBufferExportTest, FailedOpensAndWritesEndTheEncodeWithTheHostsStatus) {
    PluginLibrary library;
    Export opening;
    // The answer must be set before the run. The recorder then refuses the open, so no entity
    // exists that would need closing.
    opening.output.openStatus = mox::STATUS_FILE_ALREADY_EXISTS;
    opening.run({{L"lot0", L""}});
    ASSERT_EQ(opening.output.errors.size(), 1u);
    EXPECT_EQ(opening.output.errors[0].first, mox::STATUS_FILE_ALREADY_EXISTS);
    EXPECT_TRUE(opening.output.entities.empty());

    Export writing;
    writing.output.writeStatus = mox::STATUS_FILE_WRITE_FAILED;
    writing.run({{L"lot0", L""}});
    ASSERT_EQ(writing.output.errors.size(), 1u);
    EXPECT_EQ(writing.output.errors[0].first, mox::STATUS_FILE_WRITE_FAILED);
    EXPECT_TRUE(writing.output.closed);
}

// A textured footprint embeds its texture as JPEG; handed back to the runtime as an asset,
// the record expands into its texture and decodes to a textured material.
TEST(ShapeBufferExportTest, EmbeddedTexturesComeBackThroughTheDecoder) {
    PluginLibrary library;
    Export run;
    Lot lot{L"textured", L""};
    lot.textured = true;
    ASSERT_EQ(run.run({lot}), mox::STATUS_OK);
    ASSERT_EQ(run.output.names(), std::vector<std::wstring>{L"-1_model"});
    const auto& bytes = run.output.entities[0].bytes;
    // The whole word is compared for the textured record. Its low byte, 0x36, is the same 54 that
    // the default export shows.
    EXPECT_EQ(typeWord(bytes), 0x8D000036u);
    EXPECT_EQ(run.outside(0).polygons.size(), 2u);

    const std::string record(bytes.begin(), bytes.end());
    mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
    const std::wstring key = L"assets/model.shapebuffer";
    builder->addEntry(key.c_str(), memoryURI(record, L".shapebuffer").c_str(), 0);
    const ResolveMapPtr map(dynamic_cast<const moxx::ResolveMap*>(builder->createResolveMap()));
    builder->destroy();
    // Joins the asset's key with the name of the image inside it. Such a key was never added to
    // the map by hand, so finding it shows that the map expanded the record.
    const auto embedded = map->resolveKey(moxx::ResolveMap::anchorEmbeddedKey(key, L"img0"));
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->getScheme(), L"shp");
    EXPECT_EQ(embedded->getExtension(), L".jpg");
    std::wstring warnings;
    const auto geometry = moxx::DataBackend::resolveGeometry(nullptr, key, map.get(), &warnings);
    ASSERT_TRUE(geometry);
    const auto& mesh = *geometry->getMeshes().at(0);
    EXPECT_EQ(mesh.getFaceCount(), 2u);
    EXPECT_EQ(mesh.getUVSetsCount(), 1u);
    const auto& diffuse = mesh.getMaterials().at(0)->diffuseMap();
    // These two assertions guard the accesses below, which would otherwise go through a missing
    // texture.
    ASSERT_FALSE(diffuse.empty());
    ASSERT_TRUE(diffuse[0] && diffuse[0]->isValid());
    EXPECT_EQ(diffuse[0]->getWidth(), 4u);
    EXPECT_EQ(diffuse[0]->getHeight(), 2u);
    // JPEG blurs 4 x 2 pixels but keeps each channel's mean.
    const std::string source = Export::textureBytes();
    // Averages each channel over the 8 pixels, so neither row order nor blur matters, and allows a
    // difference of 12. The cast matters because a value such as 150 is negative where char is
    // signed.
    for (int c = 0; c < 3; ++c) {
        double decoded = 0, original = 0;
        for (int p = 0; p < 8; ++p) {
            decoded += diffuse[0]->getBuffer()[3 * p + c];
            original += static_cast<std::uint8_t>(source[static_cast<std::size_t>(3 * p + c)]);
        }
        EXPECT_NEAR(decoded / 8, original / 8, 12) << "channel " << c;
    }
}

// The fuzz target's seeds stay valid inputs: each decodes, textures and all, to faces.
TEST(ShapeBufferExportTest, FuzzSeedsDecode) {
    PluginLibrary library;
    testsupport::CapturingLogHandler log;
    std::size_t seeds = 0;
    // Each seed gets its own map under the same key, so the order in which the directory lists
    // them has no influence.
    for (const auto& entry : std::filesystem::directory_iterator(MOX_SOURCE_ROOT "/fuzz/corpus/shapebuffer")) {
        SCOPED_TRACE(entry.path().filename().string());
        const auto bytes = testsupport::readFileBytes(entry.path());
        const std::string record(bytes.begin(), bytes.end());
        mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
        builder->addEntry(L"seed.shapebuffer", memoryURI(record, L".shapebuffer").c_str(), 0);
        const ResolveMapPtr map(dynamic_cast<const moxx::ResolveMap*>(builder->createResolveMap()));
        builder->destroy();
        std::wstring warnings;
        const auto geometry = moxx::DataBackend::resolveGeometry(nullptr, L"seed.shapebuffer", map.get(), &warnings);
        ASSERT_TRUE(geometry);
        EXPECT_GT(geometry->getMeshes().at(0)->getFaceCount(), 1u);
        ++seeds;
    }
    // An exact count keeps the test from passing on an empty folder; it must be raised when a seed
    // is added.
    EXPECT_EQ(seeds, 3u);
    // A texture that fails to resolve shows up as a log line while the geometry still decodes, so
    // the log has to be checked as well.
    EXPECT_FALSE(loggedStart(log, L"Skipping unresolveable texture"));
}

} // namespace
