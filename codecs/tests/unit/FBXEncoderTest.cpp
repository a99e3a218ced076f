// The FBX encoder end to end: generate in-process, files read back by the decoder's file layer,
// read_fbx.py and assimp.
#include "FBXExportSupport.h"

#include "fbx/file/Matrix.h"
#include "fbx/file/ObjectGraph.h"

#include <cmath>

namespace {

using namespace fbxtest;

// Runs the FBX encoder on small quad lots and checks three things: the callbacks it made, the
// files it produced and the status it returned. Each test builds a Generation from the box rules
// and passes lots, a MemoryRecorder and sometimes option setters to run. It then inspects the
// recorder's calls and streams, and often parses the bytes again with ReadBack or
// expectReadersAccept. Recorder switches such as seekable, existing and failWriteAt must be set
// before run, because the callbacks consult them while the export is going on.
std::vector<std::wstring> streamNames(const MemoryRecorder& out) {
    return out.names();
}

// Counts the calls that begin with the given text. rfind with position 0 can only match at the
// very start, so a name further along in a call does not count.
std::size_t count(const std::vector<std::wstring>& calls, const std::wstring& start) {
    std::size_t n = 0;
    for (const auto& c : calls)
        n += c.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

TEST(FBXEncoder, DefaultBinaryExportOpensWritesSeeksAndClosesWithTheShapes) {
    // Declared first and therefore destroyed last, after the Generation that holds library
    // objects.
    StartedCodecs started;
    testsupport::TempDir dir;
    Generation g(BOX_RULES);
    MemoryRecorder out;
    ASSERT_EQ(g.run({quadLot(L"a"), quadLot(L"b", 3)}, out), mox::STATUS_OK);
    EXPECT_TRUE(out.generateErrors.empty());
    ASSERT_EQ(out.streams.size(), 1u);
    EXPECT_EQ(out.calls.front(), L"open base_name_0.fbx 1 0");
    EXPECT_EQ(out.calls.back(), L"close");
    EXPECT_GT(count(out.calls, L"write"), 0u);
    EXPECT_GT(count(out.calls, L"seek"), 0u);
    EXPECT_GT(count(out.calls, L"tell"), 0u);
    // The encoder hands these initial shape indices to close, so one file for both lots lists 0
    // and 1.
    EXPECT_EQ(out.streams[0].indices, (std::vector<std::size_t>{0, 1}));

    const std::string& bytes = out.streams[0].bytes;
    const AssimpInfo info = expectReadersAccept(bytes, dir.path());
    const ReadBack back(bytes);
    EXPECT_TRUE(back.document.binary);
    // 7400 is the number the text format spells as 7.4.0 in its header line.
    EXPECT_EQ(back.document.version, 7400u);
    EXPECT_EQ(back.scene->unitScaleFactor(), 100.0);
    // INSTANCED merges what is no asset by material: both boxes are one mesh.
    ASSERT_EQ(back.scene->meshes().size(), 1u);
    // Two boxes of six faces each give 12 polygons.
    EXPECT_EQ(back.scene->meshes()[0]->polygonCount(), 12u);
    // This may skip the rest of the test, so every check that can do without assimp stands above
    // it.
    MOX_FBX_NEED_ASSIMP(info);
    EXPECT_EQ(info.faces, 12u);
}

TEST(FBXEncoder, BinaryNeedsSeekingCallbacksText) {
    StartedCodecs started;
    testsupport::TempDir dir;
    Generation g(BOX_RULES);
    MemoryRecorder binary;
    binary.seekable = false;
    EXPECT_EQ(g.run({quadLot(L"a")}, binary), mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    // The refusal comes before any open, so no empty file is left behind.
    EXPECT_TRUE(binary.streams.empty());

    MemoryRecorder text;
    text.seekable = false;
    ASSERT_EQ(g.run({quadLot(L"a")}, text, [](mox::AttributeMapBuilder& b) { b.setString(L"fileType", L"TEXT"); }),
              mox::STATUS_OK);
    ASSERT_EQ(text.streams.size(), 1u);
    // Text is written front to back, which is why the same recorder without seeking is enough
    // here.
    EXPECT_EQ(count(text.calls, L"seek"), 0u);
    const std::string& bytes = text.streams[0].bytes;
    EXPECT_EQ(bytes.rfind("; FBX 7.4.0 project file\n", 0), 0u);
    const AssimpInfo info = expectReadersAccept(bytes, dir.path());
    EXPECT_FALSE(ReadBack(bytes).document.binary);
    MOX_FBX_NEED_ASSIMP(info);
    EXPECT_EQ(info.faces, 6u);
}

// Files per granularity: START_SHAPE writes one per initial shape while encoding, a budget of 0
// writes one at the end, shape groups give one group node per initial shape.
TEST(FBXEncoder, FilesFollowTheGranularity) {
    StartedCodecs started;
    // One Generation serves all three runs, while each run gets a fresh recorder so that streams
    // do not add up.
    Generation g(BOX_RULES);
    const std::vector<Lot> lots{quadLot(L"a"), quadLot(L"b", 3), quadLot(L"c", 6)};
    {
        MemoryRecorder out;
        ASSERT_EQ(
            g.run(lots, out, [](mox::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
            mox::STATUS_OK);
        EXPECT_EQ(streamNames(out),
                  (std::vector<std::wstring>{L"base_name_a.fbx", L"base_name_b.fbx", L"base_name_c.fbx"}));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(out.streams[i].indices, std::vector<std::size_t>{i});
    }
    {
        MemoryRecorder out;
        ASSERT_EQ(g.run(lots, out, [](mox::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 0); }), mox::STATUS_OK);
        ASSERT_EQ(streamNames(out), std::vector<std::wstring>{L"base_name_0.fbx"});
        EXPECT_EQ(out.streams[0].indices, (std::vector<std::size_t>{0, 1, 2}));
    }
    {
        MemoryRecorder out;
        ASSERT_EQ(g.run(lots, out, [](mox::AttributeMapBuilder& b) { b.setBool(L"createShapeGroups", true); }),
                  mox::STATUS_OK);
        ASSERT_EQ(out.streams.size(), 1u);
        const ReadBack back(out.streams[0].bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        const std::vector<std::string> tree = back.tree();
        std::vector<std::string> groups;
        // Only nodes directly below the root have depth 0. Matching at the start keeps a deeper
        // entry such as "10:a" out.
        for (const std::string& n : tree)
            if (n.rfind("0:", 0) == 0)
                groups.push_back(n);
        EXPECT_EQ(groups, (std::vector<std::string>{"0:a", "0:b", "0:c"}));
    }
}

// A rule file that cannot be resolved: with "errorFallback" missing the host hears of it and the
// footprint stands in; with false the initial shape is left out.
TEST(FBXEncoder, AFailedRuleRunFallsBackToTheFootprint) {
    StartedCodecs started;
    Generation g(BOX_RULES);
    MemoryRecorder out;
    g.run({quadLot(L"a")}, out, {}, L"missing.lbc");
    ASSERT_EQ(out.generateErrors.size(), 1u);
    ASSERT_EQ(out.streams.size(), 1u);
    const ReadBack back(out.streams[0].bytes);
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(back.scene->meshes().size(), 1u);
    // The footprint is a single quad, so one polygon instead of a box's six shows that no rule
    // geometry was made.
    EXPECT_EQ(back.scene->meshes()[0]->polygonCount(), 1u);
}

TEST(FBXEncoder, SkippedFilesWarnAndCountingGoesOn) {
    StartedCodecs started;
    Generation g(BOX_RULES);
    MemoryRecorder out;
    out.existing = {L"base_name_a.fbx"};
    testsupport::CapturingLogHandler log({mox::LOG_WARNING});
    ASSERT_EQ(g.run({quadLot(L"a"), quadLot(L"b")}, out,
                    [](mox::AttributeMapBuilder& b) {
                        b.setString(L"existingFiles", L"SKIP");
                        b.setString(L"fileGranularity", L"START_SHAPE");
                    }),
              mox::STATUS_OK);
    EXPECT_TRUE(out.generateErrors.empty());
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.FBXEncoder' : must not override, skipping write "
                            L"operation of 'base_name_a.fbx'."));
    // The recorder notes an open before refusing it, so the skipped name appears in calls but not
    // in streams. A count of one also shows that the open is not retried.
    EXPECT_EQ(count(out.calls, L"open base_name_a.fbx 1 1"), 1u);
    EXPECT_EQ(streamNames(out), std::vector<std::wstring>{L"base_name_b.fbx"});
}

TEST(FBXEncoder, AFailingWriteFailsTheExportAndClosesTheStream) {
    StartedCodecs started;
    Generation g(BOX_RULES);
    MemoryRecorder out;
    // With 0 the very first write is refused. The stream is already recorded by then, so its
    // closed flag can still be checked.
    out.failWriteAt = 0;
    testsupport::CapturingLogHandler log({mox::LOG_ERROR});
    EXPECT_EQ(g.run({quadLot(L"a")}, out), mox::STATUS_ENCODE_FAILED);
    ASSERT_EQ(out.streams.size(), 1u);
    EXPECT_TRUE(out.streams[0].closed);
    EXPECT_TRUE(loggedStart(log, L"[fbx] Failed exporting (error: "));
}

} // namespace
