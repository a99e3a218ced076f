/*
 * Runs the scene encoder on small hand-made lots and checks the document it writes, its log
 * messages and its status codes. A typical test starts the codecs, sets the output hooks on a
 * Generation, runs it with options built by layers(), and then reads the captured entity as raw
 * text, as parsed JSON or through the outside checker. The hooks on g.output (coordinates,
 * existing files, failure statuses) must be set before run(), since they act during the call. Two
 * tests skip generation: one reads the encoder settings directly, the other drives the document
 * sink by itself.
 */
#include "PieceTasks.h"
#include "VistelSupport.h"

#include "mox/Version.h"
#include "vistel/VistelEncoder.h"

#include <boost/iostreams/copy.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include <cmath>

namespace {

using namespace vistelt;

// The codecs over a core that logs debug messages too.
struct DebugCodecs {
    // The library member has a default initializer, so it is constructed before this body runs and
    // the factories are registered with a core that is already up.
    DebugCodecs() { codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList()); }
    Library library{mox::LOG_DEBUG};
};

// Builds an option setter that names the layers and turns compression off, so that the scene can
// be searched and parsed as plain text. The extra setter runs last and can therefore replace these
// values, as the compression tests do. Both arguments are captured by copy because the setter is
// called after the caller's temporaries may have gone.
Options layers(const std::vector<std::wstring>& uids, const Options& more = {}) {
    return [uids, more](mox::AttributeMapBuilder& b) {
        // These pointers borrow from the captured strings and are needed only while the array is
        // being set.
        std::vector<const wchar_t*> p;
        for (const auto& u : uids)
            p.push_back(u.c_str());
        b.setStringArray(L"layerUID", p.data(), p.size());
        b.setBool(L"compression", false);
        if (more)
            more(b);
    };
}

void setStrings(mox::AttributeMapBuilder& b, const wchar_t* key, const std::vector<std::wstring>& values) {
    std::vector<const wchar_t*> p;
    for (const auto& v : values)
        p.push_back(v.c_str());
    b.setStringArray(key, p.data(), p.size());
}

// Json is the ordered variant of the library, so the keys come back in document order and
// comparing with a vector checks the order of the sections as well as their presence.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Two ways to end with nothing to write. Both give the same status and no entity, but only the
// unknown layer is reported in the log.
TEST(VistelScene, ShapesOfUnknownLayersAreRefusedAndNothingToWriteIsIllegalGeometry) {
    DebugCodecs started;
    testsupport::CapturingLogHandler log;
    Generation g;
    // No layer UIDs are given, so the lot's own UID, L0, matches nothing.
    EXPECT_EQ(g.run(SCENE, {quadLot(L"a")}, layers({})), mox::STATUS_ILLEGAL_GEOMETRY);
    EXPECT_TRUE(logged(log, L"layer of initial shape 0 is unknown"));
    EXPECT_TRUE(g.output.entities.empty());

    // Here L0 is listed but disabled: the shape's layer is known, so the message must not appear
    // even with debug logging on.
    Generation disabled;
    testsupport::CapturingLogHandler quiet;
    const bool off[] = {false};
    EXPECT_EQ(
        disabled.run(SCENE, {quadLot(L"a")},
                     layers({L"L0"}, [&](mox::AttributeMapBuilder& b) { b.setBoolArray(L"layerEnabled", off, 1); })),
        mox::STATUS_ILLEGAL_GEOMETRY);
    EXPECT_FALSE(logged(quiet, L"layer of initial shape 0 is unknown"));
    EXPECT_TRUE(disabled.output.entities.empty());
}

// The number of layer UIDs fixes the number of layers, here three, with the repeated A kept. The
// other arrays are deliberately too short or too long: surplus values are dropped and absent ones
// take a default.
TEST(VistelScene, LayerOptionsAreCutPaddedClampedAndComparedExactly) {
    StartedCodecs started;
    const MapPtr options = encoderOptions(SCENE, [](mox::AttributeMapBuilder& b) {
        setStrings(b, L"layerUID", {L"A", L"A", L"B"});
        setStrings(b, L"layerName", {L"first", L"x"});
        // The fourth state has no layer and is cut. The lower-case "hidden" is not recognised, so
        // layer 0 falls back to VISIBLE, while the exact "HIDDEN" works for layer 1.
        setStrings(b, L"layerState", {L"hidden", L"HIDDEN", L"BACKDROP", L"VISIBLE"});
        const double quality[] = {0.05, 2, 0.5, 0.5};
        b.setFloatArray(L"layerTextureQuality", quality, 4);
        const std::int32_t compression[] = {12, 0};
        b.setIntArray(L"layerTextureCompression", compression, 2);
        const std::int32_t dimension[] = {20000, -1, 7};
        b.setIntArray(L"layerTextureMaxDimension", dimension, 3);
    });
    VistelSceneSettings s;
    VistelEncoder::readSettings(options.get(), s);
    ASSERT_EQ(s.layers.size(), 3u);
    EXPECT_EQ(s.layers[1].name, L"x");
    EXPECT_EQ(s.layers[2].name, L"");
    EXPECT_EQ(s.layers[0].state, VistelEncoderOptions::VISIBLE);
    EXPECT_EQ(s.layers[1].state, VistelEncoderOptions::HIDDEN);
    EXPECT_EQ(s.layers[2].state, VistelEncoderOptions::BACKDROP);
    // Quality is held to the range 0.1 to 1: 0.05 is raised to 0.1 and 2 is lowered to 1.
    EXPECT_EQ(s.layers[0].textureQuality, 0.1);
    EXPECT_EQ(s.layers[1].textureQuality, 1.0);
    // Compression is held to 1 through 9, so 12 becomes 9 and 0 becomes 1. Layer 2 has no value of
    // its own and gets the default, 9.
    EXPECT_EQ(s.layers[0].textureCompression, 9);
    EXPECT_EQ(s.layers[1].textureCompression, 1);
    EXPECT_EQ(s.layers[2].textureCompression, 9);
    // The size limit is held between 0 and 16384: 20000 is cut down, -1 becomes 0, and 7 passes
    // unchanged.
    EXPECT_EQ(s.layers[0].textureMaxDimension, 16384);
    EXPECT_EQ(s.layers[1].textureMaxDimension, 0);
    EXPECT_EQ(s.layers[2].textureMaxDimension, 7);
    EXPECT_EQ(s.layers[2].metadata, VistelObjectOptions::METADATA_ALL);
    EXPECT_EQ(s.layers[2].textureEncoding, VistelObjectOptions::TEXTURES_REENCODE);
}

TEST(VistelScene, DocumentFramesLayersAndMetadata) {
    StartedCodecs started;
    Generation g;
    // Latitude depends only on z and longitude only on x, with different offsets, so swapped axes
    // or swapped pairs show up in the expected numbers.
    g.output.coords = [](std::size_t, mox::Callbacks::CoordSelector s, double x, double, double z) {
        switch (s) {
        case mox::Callbacks::COORD_LATITUDE: return z + 100;
        case mox::Callbacks::COORD_LONGITUDE: return x + 200;
        case mox::Callbacks::COORD_ORIGIN_OFFSET_X: return 0.0004;
        default: return 0.0;
        }
    };
    // Corner x at 0.0004: rounded in the scene's extent, as written in the object's.
    Lot a = quadLot(L"a", 0.0004, 0, L"A");
    // Four layers cover four cases: the first A takes the lot, the second A repeats its UID, E has
    // no shapes, and D is disabled.
    const Options set = layers({L"A", L"A", L"E", L"D"}, [](mox::AttributeMapBuilder& b) {
        setStrings(b, L"layerName", {L"N", L"second", L"empty", L"off"});
        setStrings(b, L"layerGroup", {L"G", L"", L"", L""});
        setStrings(b, L"layerInteraction", {L"LOCKED"});
        const bool enabled[] = {true, true, true, false};
        b.setBoolArray(L"layerEnabled", enabled, 4);
        b.setInt(L"wkid", -5);
        // An empty application string leaves nothing before the bracket, which is why the expected
        // generatedBy text starts with a space.
        b.setString(L"applicationString", L"");
    });
    ASSERT_EQ(g.run(SCENE, {a}, set), mox::STATUS_OK);
    const std::string& text = g.scene();
    expectOutsideAccepts("scene", text);
    const Json doc = parse(text);
    EXPECT_EQ(keysOf(doc),
              (std::vector<std::string>{"metadata", "objects", "layers", "geometries", "materials", "textures"}));
    const Json& meta = doc["metadata"];
    EXPECT_EQ(keysOf(meta), (std::vector<std::string>{"version", "generatedBy", "name", "spatialReference", "extent",
                                                      "extentLatLon", "initialCamera"}));
    EXPECT_EQ(meta["version"], 2.0);
    EXPECT_EQ(meta["generatedBy"], narrow(L" (based on " + std::wstring(mox::getVersion()->fullNameWide) +
                                          L", build date: " + mox::getVersion()->buildDateWide + L")"));
    EXPECT_EQ(meta["spatialReference"]["wkid"], "-5");
    // The quad spans x from 0.0004 to 1.0004, which is rounded to 0 and 1 here. Json compares
    // numbers by value, so 1 and 1.0 are equal.
    EXPECT_EQ(meta["extent"], Json::parse("[[0, 0, 0], [1.0, 0, 1]]"));
    EXPECT_EQ(meta["initialCamera"], "Perspective");
    // The tolerance is far below 0.0004, so an extent rounded to 0 would fail.
    EXPECT_NEAR(doc["objects"]["a"]["params"]["extent"][0][0].get<double>(), 0.0004, 1e-6);
    EXPECT_EQ(doc["objects"]["a"]["params"]["layer"], "G.N");
    // The bottom centre (0.5004, 0, 0.5) less the host's origin offset (0.0004, 0, 0).
    EXPECT_EQ(doc["objects"]["a"]["params"]["translation"], Json::parse("[0.5, 0, 0.5]"));

    // The key is group, dot and name, or the name alone when the group is empty. The disabled
    // layer has no entry, but the empty one does.
    EXPECT_EQ(keysOf(doc["layers"]), (std::vector<std::string>{"G.N", "second", "empty"}));
    const Json& first = doc["layers"]["G.N"];
    EXPECT_EQ(first["type"], "standard");
    EXPECT_EQ(keysOf(first["params"]),
              (std::vector<std::string>{"name", "translation", "locationLatLon", "useLatLon", "extent", "extentLatLon",
                                        "state", "interaction", "group"}));
    EXPECT_EQ(first["params"]["name"], "N");
    EXPECT_EQ(first["params"]["group"], "G");
    EXPECT_EQ(first["params"]["translation"], Json::parse("[0, 0, 0]"));
    // Latitude is z 0 plus 100 and longitude is x 0.0004 plus 200, so the host was asked with the
    // unrounded x.
    EXPECT_EQ(first["params"]["locationLatLon"], Json::parse("[100, 200.0004]"));
    EXPECT_EQ(first["params"]["interaction"], "LOCKED");
    EXPECT_EQ(first["params"]["useLatLon"], "perObject");
    // A layer without shapes still gets a full entry. Its extent falls back to the unit cube, and
    // the host's answers for the corners (0, 0) and (1, 1) give 100, 200 and 101, 201. Only one
    // interaction value was set, so this layer takes the default, PICKABLE.
    const Json& empty = doc["layers"]["empty"]["params"];
    EXPECT_EQ(empty["translation"], Json::parse("[0, 0, 0]"));
    EXPECT_EQ(empty["extent"], Json::parse("[[0, 0, 0], [1, 1, 1]]"));
    EXPECT_EQ(empty["extentLatLon"], Json::parse("[[100, 200], [101, 201]]"));
    EXPECT_EQ(empty["group"], "");
    EXPECT_EQ(empty["state"], "VISIBLE");
    EXPECT_EQ(empty["interaction"], "PICKABLE");
}

TEST(VistelScene, WkidIsATextAndNaNIsAString) {
    StartedCodecs started;
    Generation g;
    // JSON has no literal for NaN, so a host that answers NaN must not make the document
    // unparsable.
    g.output.coords = [](std::size_t, mox::Callbacks::CoordSelector s, double, double, double) {
        return s == mox::Callbacks::COORD_LATITUDE ? std::nan("") : 0.0;
    };
    ASSERT_EQ(
        g.run(SCENE, {quadLot(L"a")}, layers({L"L0"}, [](mox::AttributeMapBuilder& b) { b.setInt(L"wkid", 3857); })),
        mox::STATUS_OK);
    expectOutsideAccepts("scene", g.scene());
    // The raw text is searched because the quotes matter here: the wkid was set as an integer but
    // has to appear as a string. In the extent below, latitude comes first in each pair.
    EXPECT_NE(g.scene().find("\"spatialReference\":{\"wkid\":\"3857\"}"), std::string::npos);
    EXPECT_NE(g.scene().find("\"extentLatLon\":[[\"nan\",0.0],[\"nan\",0.0]]"), std::string::npos);
}

TEST(VistelScene, CompressedSceneKeepsItsNameAndAFixedHeader) {
    StartedCodecs started;
    Generation g;
    ASSERT_EQ(g.run(SCENE, {quadLot(L"a")},
                    layers({L"L0"}, [](mox::AttributeMapBuilder& b) { b.setBool(L"compression", true); })),
              mox::STATUS_OK);
    ASSERT_EQ(g.output.entities.size(), 1u);
    const auto& e = g.output.entities[0];
    // The name gets no extra suffix when the content is compressed.
    EXPECT_EQ(e.name, L"base_name.tfs");
    EXPECT_EQ(e.writes, 1u);
    EXPECT_EQ(e.indices, (std::vector<std::size_t>{0}));
    ASSERT_GE(e.bytes.size(), 10u);
    // The explicit length of 10 is needed because the expected bytes contain zeros, and a plain C
    // string would end at the first of them.
    EXPECT_EQ(e.bytes.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
    expectOutsideAccepts("scene", e.bytes);
    // Equal input must give equal bytes, which the comparisons between worker counts further down
    // depend on.
    EXPECT_EQ(gzipCompress(std::string(1000, 'x')), gzipCompress(std::string(1000, 'x')));
}

// The scene is compressed while it is written, in the sizes its parts come in, on the workers
// beside other pieces: any cut of the text and any threads must give the bytes of the whole
// compressed at once, one gzip member of the text, and plain text must stay as it came.
TEST(VistelScene, TheDocumentSinkGivesTheSameBytesHoweverTheTextIsCut) {
    std::string text;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same text on every
    // run. The letters stay within A to Z, so nothing in the text needs escaping.
    std::uint32_t state = 12345;
    for (int i = 0; i < 40000; ++i) {
        state = state * 1103515245u + 12345u;
        text += "{\"geometry\":\"g" + std::to_string(state % 97) + "\",\"data\":\"";
        for (int c = 0; c < 40; ++c)
            text += static_cast<char>('A' + (state >> (c % 24)) % 26);
        text += "\"},";
    }
    const std::string whole = gzipCompress(text);
    codecstest::ThreadCountTasks tasks(4);
    // The cuts run from single bytes through one byte more than 64 KiB to the whole text in a
    // single write.
    for (const std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{65537}, text.size()}) {
        SCOPED_TRACE(cut);
        VistelDocumentSink compressed(true, tasks);
        VistelDocumentSink plain(false, tasks);
        // Gives the sink three jobs to run along with its own work. They write to a local vector,
        // so all of them must be finished when the call returns. The flags are ints rather than
        // bools because a vector of bool packs its elements, and writes from several threads could
        // then collide.
        const auto runBeside = [](VistelDocumentSink& sink) {
            std::vector<int> ran(3, 0);
            sink.runBeside(ran.size(), [&](std::size_t i) { ran[i] = 1; });
            EXPECT_EQ(ran, std::vector<int>(3, 1));
        };
        for (std::size_t at = 0; at < text.size(); at += cut) {
            // The last piece is shorter when the cut does not divide the text evenly.
            const std::size_t n = std::min(cut, text.size() - at);
            compressed.write(text.data() + at, n);
            plain.write(text.data() + at, n);
            // Runs the side jobs whenever a write crosses a multiple of 300000 bytes. With a cut
            // of 7, the write at 299999 ends at 300006, so the quotient goes from 0 to 1 and the
            // jobs run between two writes.
            if (at / 300000 != (at + n) / 300000)
                runBeside(compressed);
        }
        // Side jobs are run once more after the last write, so finish() also has to cope with work
        // done just before it.
        runBeside(compressed);
        runBeside(plain);
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
        EXPECT_TRUE(compressed.finish() == whole);
        EXPECT_TRUE(plain.finish() == text);
    }
    namespace io = boost::iostreams;
    // Matching the one-shot result shows only that both paths agree. Unpacking it with Boost shows
    // that the bytes really hold the text.
    std::string inflated;
    io::filtering_istream in;
    in.push(io::gzip_decompressor());
    in.push(io::array_source(whole.data(), whole.size()));
    io::copy(in, io::back_inserter(inflated));
    EXPECT_TRUE(inflated == text);
}

// Entries are made in pieces, a run at a time, on the workers: the document, the host's
// coordinate questions, the warnings and the reports must come out the same for every worker count.
TEST(VistelScene, ManyObjectsGiveTheSameSceneForEveryWorkerCount) {
    StartedCodecs started;
    std::vector<Lot> lots;
    for (int i = 0; i < 150; ++i) {
        // Names repeat after 40 lots, so the encoder has to deal with equal names, while the
        // positions form a grid 13 wide and stay distinct. Lot 149 is named lot29 and stands at x
        // 12, z 33. Every third lot goes to L1.
        lots.push_back(
            quadLot(L"lot" + std::to_wstring(i % 40), 2.0 * (i % 13), 3.0 * (i / 13), i % 3 == 0 ? L"L1" : L"L0"));
        // The index is captured by value because the setter runs only when the shape is made,
        // after this loop has ended.
        lots.back().attributes = [i](mox::AttributeMapBuilder& b) {
            b.setFloat(L"/enc/metaData/index", i);
            // An empty note is what triggers the warning counted below. The multiples of 7 under
            // 150 run from 0 to 147, which makes 22.
            b.setString(L"/enc/metaData/note", i % 7 == 0 ? L"" : L"n");
        };
    }
    struct Run {
        std::string scene;
        std::vector<std::string> questions;
        std::vector<std::wstring> warnings;
        std::vector<std::wstring> reports;
    };
    std::vector<Run> runs;
    // Zero workers comes first because its run is the reference that the later ones are compared
    // with.
    for (const std::int32_t workers : {0, 1, 4, 15}) {
        SCOPED_TRACE(workers);
        testsupport::CapturingLogHandler log;
        Generation g;
        Run run;
        // Records each question in the order it arrives. There is no lock around the vector, so
        // the test relies on the host being asked by one thread at a time, whatever the worker
        // count.
        g.output.coords = [&run](std::size_t index, mox::Callbacks::CoordSelector selector, double x, double y,
                                 double z) {
            run.questions.push_back(std::to_string(index) + ":" + std::to_string(selector) + ":" + std::to_string(x) +
                                    "," + std::to_string(y) + "," + std::to_string(z));
            // The answer varies with position and selector, so an answer that ended up with the
            // wrong object could change the scene.
            return x + 0.5 * z + static_cast<double>(selector);
        };
        ASSERT_EQ(g.run(SCENE, lots,
                        layers({L"L0", L"L1"},
                               [](mox::AttributeMapBuilder& b) {
                                   setStrings(b, L"layerName", {L"Zero", L"One"});
                                   b.setBool(L"compression", true);
                                   b.setBool(L"writeLog", true);
                               }),
                        workers),
                  mox::STATUS_OK);
        ASSERT_EQ(g.output.entities.size(), 1u);
        run.scene = g.output.entities[0].bytes;
        // The messages keep their logged order, so the comparison below covers the sequence of
        // warnings and not just their number.
        for (const std::wstring& m : log.messages())
            if (m.find(L"ignored empty string attribute") != std::wstring::npos)
                run.warnings.push_back(m);
        for (const auto& stats : g.output.stats) {
            std::size_t count = 0;
            const wchar_t* const* names = stats.map->getStringArray(L"Name", &count);
            for (std::size_t i = 0; i < count; ++i)
                run.reports.push_back(std::to_wstring(stats.type) + L":" + names[i]);
        }
        EXPECT_EQ(run.warnings.size(), 22u);
        EXPECT_FALSE(run.reports.empty());
        if (!runs.empty()) {
            EXPECT_TRUE(run.scene == runs.front().scene) << "the scene differs from that of no workers";
            EXPECT_EQ(run.questions, runs.front().questions);
            EXPECT_EQ(run.warnings, runs.front().warnings);
            EXPECT_EQ(run.reports, runs.front().reports);
        }
        // The run is moved from here, so this has to come after all checks on it.
        runs.push_back(std::move(run));
    }
    // One outside check is enough, since the other scenes were compared with this one.
    expectOutsideAccepts("scene", runs.front().scene);
}

// Skipping counts as success: the status is OK although no entity is written, and no statistics
// are delivered either, even with the log option on.
TEST(VistelScene, AnExistingSceneIsSkippedWithAWarning) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    Generation g;
    g.output.existing.insert(L"base_name.tfs");
    EXPECT_EQ(g.run(SCENE, {quadLot(L"a")},
                    layers({L"L0"},
                           [](mox::AttributeMapBuilder& b) {
                               b.setString(L"existingFiles", L"SKIP");
                               b.setBool(L"writeLog", true);
                           })),
              mox::STATUS_OK);
    EXPECT_TRUE(g.output.entities.empty());
    EXPECT_TRUE(g.output.stats.empty());
    EXPECT_TRUE(logged(log, L"Indexed Scene Cache Encoder: must not override, skipping write operation of "
                            L"'base_name.tfs'."));
}

TEST(VistelScene, FailedOpenWriteAndCloseFailTheCall) {
    StartedCodecs started;
    for (const auto& [what, status] :
         std::vector<std::pair<std::string, mox::Status>>{{"open", mox::STATUS_COULD_NOT_OPEN_FILE},
                                                          {"write", mox::STATUS_FILE_WRITE_FAILED},
                                                          {"close", mox::STATUS_FILE_WRITE_FAILED}}) {
        // Each case gets a fresh Generation. The conditional below yields a reference to one of
        // the three status fields, so a single step fails and the others keep their defaults.
        Generation g;
        (what == "open" ? g.output.openStatus : what == "write" ? g.output.writeStatus : g.output.closeStatus) = status;
        EXPECT_EQ(g.run(SCENE, {quadLot(L"a")}, layers({L"L0"})), status) << what;
        // When opening fails there is no written entity to look at. After a failed write or close
        // the entity exists, and it must still have been closed.
        if (what != "open") {
            ASSERT_EQ(g.output.entities.size(), 1u) << what;
            EXPECT_TRUE(g.output.entities[0].closed) << what;
        }
    }
}

// Two materials (tinted differently) share one texture; the material of layer 2 comes first, yet
// the texture is written once with the settings of layer 0 (no size limit there).
TEST(VistelScene, ASharedTextureTakesTheSettingsOfItsLowestLayer) {
    StartedCodecs started;
    Generation g;
    Lot high = texturedLot(L"high", L"builtin:uvtest.png", 0, L"L2");
    Lot low = texturedLot(L"low", L"builtin:uvtest.png", 3, L"L0");
    // Without the tint both lots could share one material, and the test would not show two
    // materials pointing at one texture.
    low.attributes = [](mox::AttributeMapBuilder& b) {
        const double tint[] = {0.5, 0.5, 0.5};
        b.setFloatArray(L"/enc/materialModulation/color", tint, 3);
    };
    const Options set = layers({L"L0", L"L1", L"L2"}, [](mox::AttributeMapBuilder& b) {
        // The limits are far apart so that the choice is visible: with the 16 of layer 2, the
        // 256x256 image could not keep its size.
        const std::int32_t dimension[] = {0, 2048, 16};
        b.setIntArray(L"layerTextureMaxDimension", dimension, 3);
        setStrings(b, L"layerTextureEncoding", {L"REENCODE", L"REENCODE", L"REENCODE"});
        setStrings(b, L"layerName", {L"zero", L"one", L"two"});
    });
    ASSERT_EQ(g.run(SCENE, {high, low}, set), mox::STATUS_OK);
    const Json doc = parse(g.scene());
    EXPECT_EQ(doc["materials"].size(), 2u);
    EXPECT_EQ(keysOf(doc["textures"]), (std::vector<std::string>{"tex_uvtest"}));
    for (const auto& [name, material] : doc["materials"].items())
        EXPECT_EQ(material["params"]["map"], "tex_uvtest") << name;
    // Everything above holds without Python. Only the pixel size needs the checker, because it has
    // to be read from the embedded image.
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    const auto result = outsideCheck("scene", g.scene());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("texture tex_uvtest 256x256 PNG"), std::string::npos) << result.output;
}

TEST(VistelScene, SkippedLayerTexturesWriteNoTextureEntries) {
    StartedCodecs started;
    Generation g;
    ASSERT_EQ(
        g.run(SCENE, {texturedLot(L"a", L"builtin:uvtest.png")},
              layers({L"L0"}, [](mox::AttributeMapBuilder& b) { setStrings(b, L"layerTextureEncoding", {L"SKIP"}); })),
        mox::STATUS_OK);
    const Json doc = parse(g.scene());
    // The section itself stays in the document as an empty object, and the materials must not name
    // a map that is not there.
    EXPECT_EQ(doc["textures"], Json::object());
    for (const auto& [name, material] : doc["materials"].items())
        EXPECT_FALSE(material["params"].contains("map")) << name;
}

TEST(VistelScene, InjectedBlocksCloseTheirSections) {
    StartedCodecs started;
    Generation g;
    ASSERT_EQ(g.run(SCENE, {quadLot(L"a")},
                    layers({L"L0"},
                           [](mox::AttributeMapBuilder& b) {
                               // The array is read in pairs of section name and JSON object. The
                               // members of each object are added at the end of the named section,
                               // and root means the top level of the document. A pair with an
                               // unknown section is dropped, so "never" must not appear anywhere
                               // in the text.
                               setStrings(b, L"injectJSON",
                                          {L"root", L"{\"extra\":{\"k\":[1,2]}}", L"layers", L"{\"injected\":{}}",
                                           L"metadata", L"{\"note\":\"n\"}", L"unknown", L"{\"never\":1}"});
                           })),
              mox::STATUS_OK);
    expectOutsideAccepts("scene", g.scene());
    const Json doc = parse(g.scene());
    EXPECT_EQ(keysOf(doc), (std::vector<std::string>{"metadata", "objects", "layers", "geometries", "materials",
                                                     "textures", "extra"}));
    // No layer name was set, so the layer's own key is the empty string.
    EXPECT_EQ(keysOf(doc["layers"]), (std::vector<std::string>{"", "injected"}));
    EXPECT_EQ(keysOf(doc["metadata"]).back(), "note");
    EXPECT_EQ(g.scene().find("never"), std::string::npos);
}

// Layers are stored as members of one JSON object, so two with the same name would collide. The
// first keeps Roofs, and the second gets a number appended.
TEST(VistelScene, TwoUngroupedLayersOfOneNameGetTwoKeys) {
    StartedCodecs started;
    Generation g;
    ASSERT_EQ(g.run(SCENE, {quadLot(L"a", 0, 0, L"A"), quadLot(L"b", 2, 0, L"B")},
                    layers({L"A", L"B"},
                           [](mox::AttributeMapBuilder& b) {
                               setStrings(b, L"layerName", {L"Roofs", L"Roofs"});
                           })),
              mox::STATUS_OK);
    expectOutsideAccepts("scene", g.scene());
    EXPECT_EQ(keysOf(parse(g.scene())["layers"]), (std::vector<std::string>{"Roofs", "Roofs1"}));
}

} // namespace
