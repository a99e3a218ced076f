/*
 * Checks the writers that carry a scene's files to the output callbacks: GZipWriter compresses and
 * passes files to the writer it owns, FileSystemWriter makes one output entity per file, and
 * PackageWriter gathers them in a temporary file that reaches the callbacks as one zip when it is
 * closed. An EntityRecorder takes the place of the callbacks and keeps what arrives, or returns a
 * chosen failure status. With tasks, the gzip writer holds files back and compresses them in
 * rounds, so a test flushes before it counts entities. Some checks leave the verdict on the bytes
 * to Python's zlib, unzip, zipinfo and gzip, and are skipped where those programs are not found.
 */
#include "I3SSupport.h"

#include "PieceTasks.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <stdexcept>

namespace {

using codecstest::BackwardTasks;
using codecstest::StartingTasks;
using codecstest::ThreadsStartingTasks;

using namespace i3stest;
namespace fs = std::filesystem;

constexpr std::size_t MiB = 1024 * 1024;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Only runtime_error is turned into text; another exception leaves the function and fails the
// test. If nothing is thrown, the fixed answer differs from the messages expected here, so a
// missing failure is seen as well.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}

// Compares whole streams byte for byte, so compression settings and the gzip header count too, not
// just whether the data unpacks.
TEST(I3SWriters, GzipEqualsZlibOfPython) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    testsupport::TempDir dir;
    // Past the 128 KiB output buffer: repeated text and incompressible noise.
    std::vector<std::uint8_t> noise(300000);
    // A fixed seed gives the same noise on each run, as the standard defines this generator's
    // sequence exactly.
    std::mt19937 random(7);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());
    // Each piece is eight characters plus the digits of i, about 249,000 bytes in total.
    std::string repeated;
    for (int i = 0; i < 20000; ++i)
        repeated += "{\"id\":" + std::to_string(i) + "},";
    const std::vector<std::vector<std::uint8_t>> inputs = {{}, bytesOf("{\"nodeCount\":1}"), bytesOf(repeated), noise};
    // In zlib's terms 31 is the largest window, 15, plus 16 for a gzip header and trailer; 6 is
    // the level and 8 the memory level. Other values could give a valid stream with different
    // bytes.
    const std::string script = "import sys, zlib\n"
                               "data = open(sys.argv[1], 'rb').read()\n"
                               "c = zlib.compressobj(6, zlib.DEFLATED, 31, 8)\n"
                               "sys.stdout.write((c.compress(data) + c.flush()).hex())\n";
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        writeFile(dir.path() / "in.bin", inputs[i]);
        const auto result = runPython(dir, script, testsupport::shellQuote((dir.path() / "in.bin").string()));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::vector<std::uint8_t> ours;
        // For the first input the length is 0 and data() may be null. The result still has to be a
        // full gzip stream with header and trailer, as Python gives for an empty file.
        i3s::gzipCompress(inputs[i].data(), inputs[i].size(), ours);
        std::string hex;
        // High half first and in lower case, as Python's hex() writes it: byte 0x1F becomes 1f.
        for (const std::uint8_t b : ours) {
            static const char digits[] = "0123456789abcdef";
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        EXPECT_EQ(hex, result.output);
    }
}

// Text is compressed without being asked, a binary only if its last argument is true; the suffix
// .gz is added in just these cases.
TEST(I3SWriters, GzipAddsTheSuffixToDocumentsAndToBinariesThatAskForIt) {
    EntityRecorder out;
    i3s::GZipWriter writer(std::make_unique<i3s::FileSystemWriter>(L"scene/", &out, false));
    writer.open();
    EXPECT_TRUE(writer.writeText(L"3dSceneLayer.json", "{}"));
    writer.writeBinary(L"nodes/1/geometries/0.bin", reinterpret_cast<const std::uint8_t*>("abc"), 3, true);
    writer.writeBinary(L"metadata.json", reinterpret_cast<const std::uint8_t*>("{}"), 2, false);
    writer.close();
    ASSERT_EQ(out.names(), (std::vector<std::wstring>{L"scene/3dSceneLayer.json.gz", L"scene/nodes/1/geometries/0.bin.gz",
                                                      L"scene/metadata.json"}));
    // Covers the two compressed files. They start with gzip's two identifying bytes, and even the
    // text document is opened as SE_NATIVE, because its content is no longer text once compressed.
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(out.entities[i].head.size(), 2u);
        EXPECT_EQ(out.entities[i].head[0], 0x1F);
        EXPECT_EQ(out.entities[i].head[1], 0x8B);
        EXPECT_EQ(out.entities[i].encoding, mox::SimpleOutputCallbacks::SE_NATIVE);
        EXPECT_TRUE(out.entities[i].closed);
    }
    EXPECT_EQ(out.bytes(L"scene/metadata.json"), bytesOf("{}"));
}

// Held back and compressed side by side, the files reach the writer below in the order written,
// with the bytes a plain gzip writer gives them: across several rounds of held files, with files
// that are not compressed in between, and with files held as their builds, every one of which
// has run and been handed down once the writer is flushed.
TEST(I3SWriters, GzipWithTasksWritesWhatThePlainWriterWritesInTheSameOrder) {
    // Two full rounds and five files more, so the last round is a short one that only the flush
    // sends off.
    const std::size_t count = 2 * i3s::GZipWriter::MAX_HELD_FILES + 5;
    // The same sequence goes to both writers, so a difference in the results can only come from
    // the tasks. The recorder is passed as well because the number of entities is checked before
    // the writer closes.
    const auto writeAll = [count](i3s::Writer& writer, const EntityRecorder& out) {
        writer.open();
        std::size_t built = 0, builds = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string text = "{\"node\":" + std::to_string(i) + ",\"pad\":\"" + std::string(i * 97, 'x') + "\"}";
            const std::wstring geometry = L"nodes/" + std::to_wstring(i) + L"/geometries/0.bin";
            // The order of the tests matters: 24 is even but goes out uncompressed. Of the rest,
            // even numbers are text, odd multiples of 3 such as 3 and 9 are builds, and others
            // such as 1, 5 and 7 are ready binaries.
            if (i % 25 == 24) {
                writer.writeBinary(L"plain/" + std::to_wstring(i) + L".bin",
                                   reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false);
            } else if (i % 2 == 0) {
                writer.writeText(L"nodes/" + std::to_wstring(i) + L"/3dNodeIndexDocument.json", text);
            } else if (i % 3 == 0) {
                // Counted when the build is handed over, while built counts when it runs. The
                // build may run after this pass of the loop has ended, so it keeps its own copy of
                // text; built is held by reference and outlives the flush.
                ++builds;
                // Handed over in two runs: the stream is the one of the whole file.
                writer.writeBuiltBinary(geometry, text.size(), [text, &built](i3s::ByteSink& sink) {
                    ++built;
                    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
                    // The second run takes whatever the division leaves: 100 bytes are split into
                    // 33 and 67. The two must add up to the size announced to writeBuiltBinary.
                    sink.write(bytes, text.size() / 3);
                    sink.write(bytes + text.size() / 3, text.size() - text.size() / 3);
                }, true, {});
            } else {
                writer.writeBinary(geometry, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), true);
            }
        }
        // Until the flush, files may still be held and builds not yet run, so the two counts below
        // hold only after it.
        writer.flush();
        EXPECT_EQ(built, builds);
        EXPECT_EQ(out.entities.size(), count);
        writer.close();
    };
    EntityRecorder plainOut, heldOut;
    i3s::GZipWriter plain(std::make_unique<i3s::FileSystemWriter>(L"scene/", &plainOut, false));
    writeAll(plain, plainOut);
    // Declared before the writer that uses it, so it is still there when the writer is destroyed.
    BackwardTasks tasks;
    i3s::GZipWriter held(std::make_unique<i3s::FileSystemWriter>(L"scene/", &heldOut, false), &tasks);
    writeAll(held, heldOut);
    // Two full rounds and the remainder need three runs or more.
    EXPECT_GE(tasks.runs, 3);
    ASSERT_EQ(heldOut.names(), plainOut.names());
    for (std::size_t i = 0; i < plainOut.entities.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heldOut.entities[i].head, plainOut.entities[i].head);
        EXPECT_TRUE(heldOut.entities[i].closed);
    }
}

// Files are compressed as they come, on one thread last first or on several in no order, while
// the writer takes the next ones: the entities are the plain writer's, in its order, and a failed
// build passes on as the first failed file's, none of its round written.
TEST(I3SWriters, GzipRoundsStartedAheadWriteWhatThePlainWriterWrites) {
    const std::size_t count = 3 * i3s::GZipWriter::MAX_HELD_FILES + 5;
    // failAt is the index of the first failing build; passing count makes none fail, as i never
    // reaches it. Only odd indices are builds, so an even value would have no effect.
    const auto writeAll = [count](i3s::Writer& writer, std::size_t failAt) {
        writer.open();
        // The padding jumps about: 1919 characters for file 1, 838 for file 2 and 2757 for file 3.
        for (std::size_t i = 0; i < count; ++i) {
            // Sizes that fall and rise, so that the pieces do not run in writing order.
            const std::string text = "{\"n\":" + std::to_string(i) + std::string((i * 7919) % 3000, 'y') + "}";
            // A single uncompressed file in the middle splits the compressed ones into two
            // stretches, which the count of starts below relies on.
            if (i == count / 2) {
                writer.writeBinary(L"plain.bin", reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                   false);
            } else if (i % 2 == 0) {
                writer.writeText(L"nodes/" + std::to_wstring(i) + L"/3dNodeIndexDocument.json", text);
            } else {
                // Two builds of the same kind fail, 71 and 73 for a failAt of 71. Whichever runs
                // first, the error reported has to be that of 71, the earlier in writing order.
                const bool fails = i == failAt || i == failAt + 2;
                writer.writeBuiltBinary(L"nodes/" + std::to_wstring(i) + L"/geometries/0.bin", text.size(),
                                        [text, fails, i](i3s::ByteSink& sink) {
                                            if (fails)
                                                throw std::runtime_error("build " + std::to_string(i));
                                            sink.write(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                       text.size());
                                        },
                                        true, {});
            }
        }
        writer.flush();
        writer.close();
    };
    EntityRecorder plainOut;
    i3s::GZipWriter plain(std::make_unique<i3s::FileSystemWriter>(L"scene/", &plainOut, false));
    writeAll(plain, count);

    // The good and the failing pass get separate task objects, because the callers check the
    // starts of the first afterwards and a failing pass would add to them. ASSERT_EQ leaves only
    // this lambda, not the test.
    const auto check = [&](moxx::EncodeTasks& tasks, moxx::EncodeTasks& failing) {
        EntityRecorder startedOut;
        i3s::GZipWriter started(std::make_unique<i3s::FileSystemWriter>(L"scene/", &startedOut, false), &tasks);
        writeAll(started, count);
        ASSERT_EQ(startedOut.names(), plainOut.names());
        for (std::size_t i = 0; i < plainOut.entities.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(startedOut.entities[i].head, plainOut.entities[i].head);
        }
        EntityRecorder failedOut;
        i3s::GZipWriter writer(std::make_unique<i3s::FileSystemWriter>(L"scene/", &failedOut, false), &failing);
        // The build throws when it runs, not when it is handed over, so the error may come out of
        // a later write or the flush; the whole sequence is wrapped for that reason.
        EXPECT_EQ(errorOf([&] { writeAll(writer, 71); }), "build 71");
        // Nothing of the failed round was written; the rounds before it were.
        EXPECT_EQ(failedOut.entities.size(), i3s::GZipWriter::MAX_HELD_FILES);
    };
    {
        SCOPED_TRACE("one thread");
        StartingTasks tasks, failing;
        check(tasks, failing);
        // One run for each stretch of compressed files: the file that is not compressed ends the
        // first.
        EXPECT_EQ(tasks.starts, 2);
    }
    {
        // The same expectations with pieces finishing in no fixed order: entities, first error and
        // number of starts must not depend on the threads.
        SCOPED_TRACE("four threads");
        ThreadsStartingTasks tasks(4), failing(4);
        check(tasks, failing);
        EXPECT_EQ(tasks.starts, 2);
    }
}

// A writer that goes while a round is still out waits for its pieces, which read the writer.
TEST(I3SWriters, GzipWriterDestroyedWithAStartedRoundWaitsForIt) {
    EntityRecorder out;
    StartingTasks tasks;
    // Lives outside the block, since builds may still add to it while the writer is being
    // destroyed.
    std::size_t built = 0;
    {
        i3s::GZipWriter writer(std::make_unique<i3s::FileSystemWriter>(L"scene/", &out, false), &tasks);
        writer.open();
        // Exactly one round's worth of files, with no flush or close after it, so the started
        // round is still open when the block ends.
        for (std::size_t i = 0; i < i3s::GZipWriter::MAX_HELD_FILES; ++i)
            writer.writeBuiltBinary(L"g" + std::to_wstring(i) + L".bin", 4, [&built](i3s::ByteSink& sink) {
                ++built;
                sink.write(reinterpret_cast<const std::uint8_t*>("abcd"), 4);
            }, true, {});
        EXPECT_EQ(tasks.starts, 1);
    }
    // Waiting is not writing: each build has run, but without a flush or close nothing was passed
    // to the callbacks.
    EXPECT_EQ(built, i3s::GZipWriter::MAX_HELD_FILES);
    EXPECT_TRUE(out.entities.empty());
}

TEST(I3SWriters, FileSystemWriterOpensTextAsUTF8AndHandsReportsToItsEntity) {
    EntityRecorder out;
    i3s::FileSystemWriter writer(L"base/", &out, true);
    EXPECT_TRUE(writer.reportsEnabled());
    codecstest::BuilderPtr b(mox::AttributeMapBuilder::create());
    b->setInt(L"Node Id", 3);
    const i3s::ReportList reports = {{{}, 0, i3s::shareAttributeMap(b->createAttributeMap())}};
    writer.writeText(L"nodes/3/3dNodeIndexDocument.json", "{}", reports);
    // The last argument asks for compression, which this writer does not do: it reports the five
    // bytes it was given, and the name stays x.bin without a suffix.
    EXPECT_EQ(writer.writeBinary(L"x.bin", reinterpret_cast<const std::uint8_t*>("12345"), 5, true), 5u);
    ASSERT_EQ(out.entities.size(), 2u);
    EXPECT_EQ(out.entities[0].encoding, mox::SimpleOutputCallbacks::SE_UTF8);
    EXPECT_EQ(out.entities[1].name, L"base/x.bin");
    // Only the text file came with a report, so there is one entry. Its 42 is the handle of the
    // entity, the same one the failure messages further down name.
    ASSERT_EQ(out.statistics.size(), 1u);
    EXPECT_EQ(out.statistics[0].first, 42u);
    EXPECT_EQ(out.statisticMaps[0]->getInt(L"Node Id"), 3);
}

// Keeps the package the callbacks received in a file for the outside readers.
fs::path savePackage(const EntityRecorder& out, const fs::path& folder) {
    // The file name is only for the programs that read it. If no package arrived, at() throws
    // instead of reading past the end of the list.
    const fs::path file = folder / "layer.slpk";
    writeFile(file, out.entities.at(0).head);
    return file;
}

TEST(I3SWriters, APackageIsAZipOfStoredEntriesInWritingOrder) {
    // Declared before the writer, so that the package's temporary file can be counted here: one
    // while the package is open, none after close.
    PrivateTmp tmp;
    EntityRecorder out;
    {
        i3s::GZipWriter writer(std::make_unique<i3s::PackageWriter>(L"city.slpk", &out, false));
        writer.open();
        writer.writeText(L"nodes/0/3dNodeIndexDocument.json", "{\"id\":\"0\"}");
        writer.writeBinary(L"nodes/1/geometries/0.bin", reinterpret_cast<const std::uint8_t*>("geometry"), 8, true);
        writer.writeBinary(L"metadata.json", reinterpret_cast<const std::uint8_t*>("{\"nodeCount\":1}"), 15, false);
        // An empty document is written on purpose: it must still become an entry with a complete
        // gzip stream, which the last check unpacks to 0 bytes.
        writer.writeText(L"3dSceneLayer.json", "");
        EXPECT_EQ(tmp.entries(), 1u);
        writer.close();
    }
    EXPECT_EQ(tmp.entries(), 0u);
    ASSERT_EQ(out.entities.size(), 1u);
    EXPECT_EQ(out.entities[0].name, L"city.slpk");
    EXPECT_TRUE(out.entities[0].closed);
    // The checks so far need no outside program and have already run; only the reading of the zip
    // is skipped.
    if (!testsupport::haveProgram("unzip") || !testsupport::haveProgram("zipinfo"))
        MOX_SKIP_WITHOUT_CHECKER("unzip/zipinfo not available");
    testsupport::TempDir dir;
    const fs::path package = savePackage(out, dir.path());
    // unzip -t reads each entry and compares its checksum, so a wrong offset, size or checksum
    // shows in the exit code.
    const auto test = testsupport::runCommand("unzip -t " + testsupport::shellQuote(package.string()) + " 2>&1");
    EXPECT_EQ(test.exitCode, 0) << test.output;
    const auto info = testsupport::runCommand("zipinfo -v " + testsupport::shellQuote(package.string()) + " 2>&1");
    std::vector<std::string> names;
    std::size_t stored = 0;
    std::istringstream lines(info.output);
    std::string line;
    const std::regex central("^Central directory entry #[0-9]+:");
    bool nameNext = false;
    // Picks names out of zipinfo's long listing: after an entry's heading, the first line with
    // anything but spaces and dashes is the name, taken without its indent. The flag then drops,
    // so the details that follow are not taken for names.
    while (std::getline(lines, line)) {
        if (std::regex_search(line, central)) {
            nameNext = true;
            continue;
        }
        if (nameNext && line.find_first_not_of(" -") != std::string::npos) {
            names.push_back(line.substr(line.find_first_not_of(' ')));
            nameNext = false;
        }
        if (line.find("compression method:") != std::string::npos && line.find("none (stored)") != std::string::npos)
            ++stored;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"nodes/0/3dNodeIndexDocument.json.gz", "nodes/1/geometries/0.bin.gz",
                                               "metadata.json", "3dSceneLayer.json.gz"}));
    // All four entries are stored as they are: those ending in .gz are compressed already, and the
    // plain one is not compressed by the package either.
    EXPECT_EQ(stored, 4u) << info.output;
    // The empty document is a valid gzip stream of nothing.
    const auto empty = testsupport::runCommand("unzip -p " + testsupport::shellQuote(package.string()) +
                                               " 3dSceneLayer.json.gz | gzip -dc | wc -c");
    EXPECT_EQ(empty.output, "0\n");
}

TEST(I3SWriters, APackageReachesTheCallbacksIn50MiBPieces) {
    PrivateTmp tmp;
    EntityRecorder out;
    // The checks look at sizes only, so the recorder need not keep a copy of some 120 MiB.
    out.keepLimit = 4096;
    // Slightly under 120 MiB, so that with the zip's own headers the package comes out close to
    // it: two full pieces and a third of about 20 MiB.
    const std::vector<std::uint8_t> data(120 * MiB - 200, 7);
    i3s::PackageWriter writer(L"big.slpk", &out, false);
    writer.open();
    writer.writeBinary(L"nodes/1/geometries/0.bin", data.data(), data.size(), false);
    writer.close();
    ASSERT_EQ(out.entities.size(), 1u);
    const auto& writes = out.entities[0].writes;
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], 50 * MiB);
    EXPECT_EQ(writes[1], 50 * MiB);
    // The last piece is the rest of the package, 20 MiB less 200 bytes plus the zip's headers; the
    // next check allows 1024 bytes either way for these.
    EXPECT_EQ(writes[2], out.entities[0].size - 100 * MiB);
    EXPECT_NEAR(static_cast<double>(writes[2]), 20.0 * MiB, 1024.0);
    EXPECT_EQ(tmp.entries(), 0u);
}

// Each case makes one callback return a failure status, then compares the whole message and looks
// at what is left behind: no temporary file, and an opened entity closed again even if writing to
// it failed.
TEST(I3SWriters, FailuresSayWhatFailedAndLeaveNoTemporaryFile) {
    struct Case {
        const char* name;
        std::function<void(EntityRecorder&)> configure;
        bool package;
        std::string expected;
        // False for the cases where opening fails, as no entity exists then; those expect an empty
        // list.
        bool entityClosed;
    };
    const std::vector<Case> cases = {
        {"package open", [](EntityRecorder& o) { o.openStatus = mox::STATUS_FILE_WRITE_FAILED; }, true,
         "Error when opening output file. Name: pkg.slpk, Status: " + std::to_string(mox::STATUS_FILE_WRITE_FAILED),
         false},
        {"package write", [](EntityRecorder& o) { o.writeStatus = mox::STATUS_FILE_WRITE_FAILED; }, true,
         "Couldn't write to callbacks. File handle: 42, Status: " + std::to_string(mox::STATUS_FILE_WRITE_FAILED),
         true},
        {"file open", [](EntityRecorder& o) { o.openStatus = mox::STATUS_FILE_WRITE_FAILED; }, false,
         "Error when opening output file. Name: base/a.json, Status: " + std::to_string(mox::STATUS_FILE_WRITE_FAILED),
         false},
        {"file write", [](EntityRecorder& o) { o.writeStatus = mox::STATUS_FILE_WRITE_FAILED; }, false,
         "Couldn't write to callbacks. File handle: 42, Status: " + std::to_string(mox::STATUS_FILE_WRITE_FAILED),
         true},
        {"file close", [](EntityRecorder& o) { o.closeStatus = mox::STATUS_FILE_WRITE_FAILED; }, false,
         "Error when closing output file. Name: base/a.json, Status: " + std::to_string(mox::STATUS_FILE_WRITE_FAILED),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateTmp tmp;
        EntityRecorder out;
        c.configure(out);
        // The two writers fail at different moments. A package touches the callbacks only in
        // close, so open and writeText stand outside errorOf and must succeed; a plain file is
        // opened, written and closed within writeText.
        if (c.package) {
            i3s::PackageWriter writer(L"pkg.slpk", &out, false);
            writer.open();
            writer.writeText(L"a.json", "{}");
            EXPECT_EQ(errorOf([&] { writer.close(); }), c.expected);
        } else {
            i3s::FileSystemWriter writer(L"base/", &out, false);
            EXPECT_EQ(errorOf([&] { writer.writeText(L"a.json", "{}"); }), c.expected);
        }
        EXPECT_EQ(tmp.entries(), 0u);
        // Has to stop the case on a wrong count, because the next check reads the first entity.
        ASSERT_EQ(out.entities.size(), c.entityClosed ? 1u : 0u);
        if (c.entityClosed) {
            EXPECT_TRUE(out.entities[0].closed);
        }
    }
}

// Destruction without close drops the package: the temporary file goes, and the callbacks never
// hear of it.
TEST(I3SWriters, APackageDestroyedUnclosedDeletesItsTemporaryFile) {
    PrivateTmp tmp;
    EntityRecorder out;
    {
        i3s::PackageWriter writer(L"pkg.slpk", &out, false);
        writer.open();
        writer.writeText(L"a.json", "{}");
        ASSERT_EQ(tmp.entries(), 1u);
        // Only the owner may read or write the temporary file while it exists; masking with
        // perms::all compares every permission bit, so a group or other bit would fail too.
        EXPECT_EQ(fs::status(writer.temporaryPath()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(tmp.entries(), 0u);
    EXPECT_TRUE(out.entities.empty());
}

} // namespace
