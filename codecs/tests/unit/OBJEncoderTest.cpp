/*
 * Runs the OBJ encoder and its parts and compares the text they produce. The file tests go through
 * exportFiles, which takes instances through a whole export into a memory output and returns the
 * blocks with dates masked. One large test drives OBJFileWriter directly and demands the same
 * bytes for all combinations of output, encoding and task runner it tries. Failing and skipped
 * files are played through an output that records its calls. The last tests compare number
 * formatting with printf and check the limits of the memory budget.
 */
#include "EncoderSupport.h"

#include "PieceTasks.h"
#include "common/HostTextOutput.h"
#include "moxx/StatusException.h"
#include "obj/OBJEncoderOptions.h"
#include "obj/OBJNamePreparator.h"
#include "obj/OBJTextLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>

namespace {

using namespace codecstest;

const wchar_t* const OBJ = L"com.vorn.mox.codecs.OBJEncoder";

// Runs one export through the OBJ encoder: each entry of files is written as one file (with the
// initial shape name when given), then the export ends with the material library.
struct Export {
    // In the order in which they were opened; a material library comes last because endExport
    // writes it.
    std::vector<Block> blocks;
    // Message of the exception that stopped writing, empty when there was none. The tests print it
    // when the number of blocks is wrong.
    std::string error;
};

Export exportFiles(const std::vector<std::pair<std::wstring, std::vector<OBJInstance>>>& files,
                   const std::function<void(mox::AttributeMapBuilder&)>& set = {}) {
    // set may be empty, in which case the encoder runs with its default options.
    const MapPtr options = encoderOptions(OBJ, set);
    mox::MemoryOutputCallbacks* memory =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    Export result;
    {
        // The encoder works on memory, so the inner scope ends its life before the blocks are read
        // and memory is destroyed.
        const auto encoder = createEncoder(OBJ, options, memory);
        auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
        // beginExport has to come before the first file and endExport after the last one.
        obj.beginExport();
        try {
            // An empty name stands for no initial shape and is passed as a null pointer.
            for (const auto& [name, instances] : files)
                obj.writeInstances(name.empty() ? nullptr : &name, instances);
        } catch (const std::exception& e) {
            // The exception is kept as text instead of being passed on, so that endExport still
            // runs and memory is still destroyed.
            result.error = e.what();
        }
        obj.endExport();
    }
    // Has to happen before destroy(), since the result outlives the memory output.
    result.blocks = blocksOf(*memory);
    // The encoder writes the current date and CR LF line ends. After normalised() the expected
    // texts can say DATE and use plain line feeds.
    for (Block& b : result.blocks)
        b.bytes = normalised(b.bytes);
    memory->destroy();
    return result;
}

// The version text is computed and not spelled out, so a new version number does not break the
// expected texts.
std::string header() {
    return "# created with " + narrow(common::createVersionText(L"")) + "\n# creation date: DATE\n\n";
}

// Compares a complete file, so a change to a blank line, a count or a comment shows up here first.
TEST(OBJEncoderFile, OneQuadGolden) {
    StartedCodecs started;
    const auto red = material(L"red");
    const Export e = exportFiles({{L"", {instance({mesh(QUAD, red)}, {red})}}},
                                 [](mox::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); });
    // Without materials there is no library, which leaves the geometry file as the only block.
    ASSERT_EQ(e.blocks.size(), 1u) << e.error;
    // No base name is set, so the default base_name is used, followed by the file counter that
    // starts at 0.
    EXPECT_EQ(e.blocks[0].name, L"base_name_0.obj");
    // The group is called red after the material, since the mesh granularity is left at its
    // default; with AS_GENERATED it would carry the name of the mesh.
    EXPECT_EQ(e.blocks[0].bytes, header() + "# mesh 'quad' from geometry 'builtin:quad'\n"
                                            "v 0.000 0.000 0.000\nv 1.000 0.000 0.000\nv 1.000 0.000 1.000\n"
                                            "v 0.000 0.000 1.000\n# 4 vertices\n\n"
                                            "g red\ns off\nf 1 2 3 4\n# 1 face\n\n");
}

// The first mesh has normals but no UVs and the second has UVs but no normals, so both shortened
// forms of a face corner appear, v//vn and v/vt.
TEST(OBJEncoderFile, IndicesRunOnAcrossMeshesWithNormalsUVsAndRounding) {
    StartedCodecs started;
    const auto red = material(L"red");
    const auto blue = material(L"blue", [](moxx::MaterialBuilder& b) { b.setFloatArray(L"diffuseColor", {0, 0, 1}); });
    MeshSpec first = QUAD;
    // With three digits 0.0004 becomes 0.000 and 0.0016 becomes 0.002.
    first.positions = {0.0004, 0.0016, -1.5, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    first.normals = {0, 1, 0};
    // All four corners share the single normal, hence the //1 at each corner in the expected face.
    first.normalIndices = {{0, 0, 0, 0}};
    // The two empty lists in the middle are the normals and their indices; the UVs and their
    // indices follow.
    MeshSpec second{L"tri", {0, 0, 0, 2, 0, 0, 0, 2, 0}, {{0, 1, 2}}, {}, {}, {0, 0, 1, 0.12345, 0, 1}, {{0, 1, 2}}};
    const Export e = exportFiles({{L"", {instance({mesh(first, red), mesh(second, blue)}, {red, blue})}}});
    // At least two blocks are needed because the library is looked at as blocks[1].
    ASSERT_GE(e.blocks.size(), 2u) << e.error;
    // Each kind of index has its own running count. The first mesh wrote four vertices and no UVs,
    // so the second starts at vertex 5 and at UV 1, giving 5/1 6/2 7/3. UVs have four digits where
    // positions have three: 0.12345 is written as 0.1234.
    EXPECT_EQ(e.blocks[0].bytes,
              header() + "mtllib base_name.mtl\n\n"
                         "# mesh 'quad' from geometry 'builtin:quad'\n"
                         "v 0.000 0.002 -1.500\nv 1.000 0.000 0.000\nv 1.000 0.000 1.000\nv 0.000 0.000 1.000\n"
                         "# 4 vertices\n\n"
                         "vn 0.000 1.000 0.000\n# 1 vertex normal\n\n"
                         "g red\ns off\nusemtl red\nf 1//1 2//1 3//1 4//1\n# 1 face\n\n"
                         "# mesh 'tri' from geometry 'builtin:quad'\n"
                         "v 0.000 0.000 0.000\nv 2.000 0.000 0.000\nv 0.000 2.000 0.000\n# 3 vertices\n\n"
                         "vt 0.0000 0.0000\nvt 1.0000 0.1234\nvt 0.0000 1.0000\n# 3 texture coordinates\n\n"
                         "g blue\ns off\nusemtl blue\nf 5/1 6/2 7/3\n# 1 face\n\n");
    EXPECT_EQ(e.blocks[1].name, L"base_name.mtl");
}

// Covers one file per start shape, where the shape's name is part of the file name, and the
// default, where the files are numbered.
TEST(OBJEncoderFile, NamesFilesByGranularityAndKeepsThemInTheFolder) {
    StartedCodecs started;
    const auto red = material(L"red");
    const auto one = instance({mesh(QUAD, red)}, {red});
    // The second shape name tries to climb out of the output folder. Its slashes become
    // underscores, which leaves the dots as harmless parts of one file name.
    const Export shapes = exportFiles({{L"lot 1", {one}}, {L"../../x", {one}}}, [](mox::AttributeMapBuilder& b) {
        b.setString(L"fileGranularity", L"START_SHAPE");
        b.setString(L"baseName", L"my model");
    });
    ASSERT_EQ(shapes.blocks.size(), 3u) << shapes.error;
    // Blanks stay in the name of a geometry file but become underscores in the name of the
    // library.
    EXPECT_EQ(shapes.blocks[0].name, L"my model_lot 1.obj");
    EXPECT_EQ(shapes.blocks[1].name, L"my model_.._.._x.obj");
    EXPECT_EQ(shapes.blocks[2].name, L"my_model.mtl");
    for (int i = 0; i < 2; ++i) {
        // The reference has to carry the name under which the library is really written,
        // underscore included, or readers would not find it.
        EXPECT_NE(shapes.blocks[i].bytes.find("mtllib my_model.mtl\n"), std::string::npos);
        EXPECT_NE(shapes.blocks[i].bytes.find("f 1 2 3 4\n"), std::string::npos); // each file counts from 1
    }
    // The counter belongs to the export and goes up with every file, so two nameless files do not
    // collide.
    const Export budget = exportFiles({{L"", {one}}, {L"", {one}}});
    ASSERT_EQ(budget.blocks.size(), 3u);
    EXPECT_EQ(budget.blocks[0].name, L"base_name_0.obj");
    EXPECT_EQ(budget.blocks[1].name, L"base_name_1.obj");
    // One library with each material once.
    EXPECT_EQ(budget.blocks[2].bytes.find("newmtl red"), budget.blocks[2].bytes.rfind("newmtl red"));
}

// All three traces of materials have to vanish together: a usemtl or mtllib line left behind would
// refer to a library that is not written.
TEST(OBJEncoderFile, WithoutMaterialsThereIsNoLibraryNoMtllibNoUsemtl) {
    StartedCodecs started;
    const auto red = material(L"red");
    const Export e = exportFiles({{L"", {instance({mesh(QUAD, red)}, {red})}}}, [](mox::AttributeMapBuilder& b) {
        b.setBool(L"includeMaterials", false);
        b.setString(L"meshGranularity", L"AS_GENERATED");
    });
    ASSERT_EQ(e.blocks.size(), 1u);
    // The text is searched for the bare keywords, so they may not appear in a comment line either.
    EXPECT_EQ(e.blocks[0].bytes.find("mtllib"), std::string::npos);
    EXPECT_EQ(e.blocks[0].bytes.find("usemtl"), std::string::npos);
    // AS_GENERATED names the group after the mesh, not after its material.
    EXPECT_NE(e.blocks[0].bytes.find("g quad\n"), std::string::npos);
}

// A line feed in a name would end the line it is written on, and the rest would be read as a
// statement of its own. Line feeds are placed in the mesh name, the application string and, as
// %0A, the geometry's URI.
TEST(OBJEncoderFile, ControlCharactersNeverStartAStatement) {
    StartedCodecs started;
    const auto red = material(L"red");
    MeshSpec named = QUAD;
    // The carriage return matters as well, since many readers accept it as a line end.
    named.name = L"a\nv 9 9 9\rb";
    const Export e = exportFiles({{L"", {instance({mesh(named, red)}, {red}, L"file:/x/a%0Av%201%202%203.obj")}}},
                                 [](mox::AttributeMapBuilder& b) {
                                     b.setString(L"applicationString", L"app\nv 1 2 3");
                                     b.setString(L"meshGranularity", L"AS_GENERATED");
                                     b.setBool(L"includeMaterials", false);
                                 });
    ASSERT_EQ(e.blocks.size(), 1u);
    const std::string& text = e.blocks[0].bytes;
    // In comment lines a control character becomes a blank.
    EXPECT_NE(text.find("# created with app v 1 2 3 (based on "), std::string::npos);
    EXPECT_NE(text.find("# mesh 'a v 9 9 9 b' from geometry '"), std::string::npos);
    // In a group name blanks become underscores too, because a blank would split it into several
    // names.
    EXPECT_NE(text.find("g a_v_9_9_9_b\n"), std::string::npos);
    // Exactly the four positions of the quad.
    std::size_t vertices = 0;
    // Starting with the line feed and ending with the blank, the pattern matches only position
    // lines, not vn or vt. The search resumes one character further on, so no match is counted
    // twice.
    for (std::size_t at = text.find("\nv "); at != std::string::npos; at = text.find("\nv ", at + 1))
        ++vertices;
    EXPECT_EQ(vertices, 4u);
}

// Passes every call on to a memory output, whose strings it takes only as wide text.
class WideOnlyOutput final : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    // Keeps only a reference: the memory output has to outlive this object and is still destroyed
    // by its creator.
    explicit WideOnlyOutput(mox::MemoryOutputCallbacks& memory) : memory(memory) {}
    bool supportsSeeking() const override { return memory.supportsSeeking(); }
    std::uint64_t open(const wchar_t* id, mox::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, mox::Status* status) override {
        return memory.open(id, type, name, encoding, mode, status);
    }
    mox::Status write(std::uint64_t h, const std::uint8_t* bytes, std::size_t size) override {
        return memory.write(h, bytes, size);
    }
    // Wide text reaches memory unchanged, so the encoding is done there and not by the writer.
    mox::Status writeString(std::uint64_t h, const wchar_t* text) override { return memory.writeString(h, text); }
    mox::Status seek(std::uint64_t h, std::int64_t offset, SeekOrigin origin) override {
        return memory.seek(h, offset, origin);
    }
    std::uint64_t tell(std::uint64_t h, mox::Status* status) override { return memory.tell(h, status); }
    mox::Status close(std::uint64_t h, const std::size_t* indices, std::size_t count) override {
        return memory.close(h, indices, count);
    }

private:
    mox::MemoryOutputCallbacks& memory;
};

// Every way the writer makes its text (straight to the output in blocks, meshes as pieces, a mesh
// alone in segments) and both ways it hands the text over (as the bytes of the output's encoding,
// as wide text) give the same bytes, with names beyond ASCII, line feeds, NUL characters and
// invalid code points encoded as writeString encodes them.
TEST(OBJEncoderFile, TheTextIsTheSameOnEveryPathWithNamesBeyondAscii) {
    // Small differences between the paths would show only in unusual names or at block borders, so
    // both are used here.
    StartedCodecs started;
    // 0xD800 is half of a surrogate pair and 0x110000 lies just above the last code point,
    // 0x10FFFF, so neither can be encoded.
    const auto street = material(std::wstring(L"Stra\u00dfe\nx") + wchar_t(0xD800) + wchar_t(0x110000) + L"y");
    MeshSpec small = QUAD;
    // Adding the NUL as a character keeps it inside the string, whereas a literal would end there.
    small.name = std::wstring(L"caf\u00e9") + L'\0' + L"!";
    // Enough lines to fill several blocks of the direct output.
    MeshSpec grid{L"gr\u00fcn", {}, {}, {}, {}, {}, {}};
    // 61 by 61 points make 3721 position lines. Point (i, j) has the index i * 61 + j.
    for (std::uint32_t i = 0; i <= 60; ++i)
        for (std::uint32_t j = 0; j <= 60; ++j)
            grid.positions.insert(grid.positions.end(), {i * 0.125, 0.0, j * -0.3});
    // The corners run around one cell: for i = 0 and j = 0 they are 0, 1, 62 and 61, where 61 is
    // the step to the next row.
    for (std::uint32_t i = 0; i < 60; ++i)
        for (std::uint32_t j = 0; j < 60; ++j)
            grid.faces.push_back({i * 61 + j, i * 61 + j + 1, i * 61 + j + 62, i * 61 + j + 61});
    const MapPtr map =
        encoderOptions(OBJ, [](mox::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); });
    // The writer is driven without an encoder here, so the options have to be read from the map by
    // hand.
    const OBJExportOptions options = objoptions::readOptions(map.get());
    using Encoding = mox::SimpleOutputCallbacks::StringEncoding;
    // Writes the instances as one file and returns its bytes without the date. tasks may be null,
    // which selects the path that writes straight to the output.
    const auto textOf = [&](moxx::EncodeTasks* tasks, const std::vector<OBJInstance>& instances, Encoding encoding,
                            bool wideOnly) {
        // A new preparator for each run keeps names given out in one run from changing those of
        // the next.
        OBJNamePreparator names;
        const auto groups = names.newNamespace();
        const OBJMaterialSet materials{street};
        mox::MemoryOutputCallbacks* memory = mox::MemoryOutputCallbacks::create(encoding, nullptr);
        WideOnlyOutput wide(*memory);
        // Both outputs end in the same memory, so the bytes can be compared directly.
        mox::SimpleOutputCallbacks& output = wideOnly ? static_cast<mox::SimpleOutputCallbacks&>(wide) : *memory;
        mox::Status status = mox::STATUS_OK;
        const std::uint64_t handle = output.open(OBJ, mox::CT_GEOMETRY, L"a.obj", encoding,
                                                 mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
        {
            // The text output lives in its own scope, so that it is gone before the handle is
            // closed.
            common::HostTextOutput out(&output, handle);
            // Makes sure that the intended path is taken. Bytes are possible only when the output
            // is not hidden behind the wrapper and the encoding is not UTF-16; otherwise the
            // comparisons below could pass while testing one path twice.
            EXPECT_EQ(out.byteEncoding().has_value(), !wideOnly && encoding != mox::SimpleOutputCallbacks::SE_UTF16);
            OBJFileStatistics statistics;
            OBJFileWriter(options, materials, names, groups).write(out, instances, statistics, tasks);
            // Text is collected before it is handed over, so delivered() says something about the
            // whole file only after the flush.
            out.flush();
            EXPECT_TRUE(out.delivered());
        }
        // Closed before the bytes are read back.
        output.close(handle, nullptr, 0);
        std::string bytes = blocksOf(*memory).at(0).bytes;
        memory->destroy();
        // The date masked up to its line's end, in UTF-16 too.
        const std::size_t unit = encoding == mox::SimpleOutputCallbacks::SE_UTF16 ? 2 : 1;
        std::string mark, end;
        for (const char c : std::string("creation date: "))
            mark += std::string(1, c) + std::string(unit - 1, '\0');
        for (const char c : std::string("\r\n"))
            end += std::string(1, c) + std::string(unit - 1, '\0');
        // Two runs may see different times, so everything between the mark and the line end is cut
        // out. The mark itself stays, and the search for the end starts at the mark to pass over
        // earlier line ends.
        const std::size_t at = bytes.find(mark);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            bytes.erase(at + mark.size(), bytes.find(end, at) - at - mark.size());
        return bytes;
    };
    BackwardTasks tasks;
    // Two meshes go to the tasks as pieces, a single one is divided into segments, so both lists
    // are needed to reach both paths.
    const std::vector<OBJInstance> both = {instance({mesh(small, street), mesh(grid, street)}, {street, street})};
    const std::vector<OBJInstance> alone = {instance({mesh(grid, street)}, {street})};
    std::string native;
    for (const Encoding encoding : {mox::SimpleOutputCallbacks::SE_NATIVE, mox::SimpleOutputCallbacks::SE_UTF8}) {
        SCOPED_TRACE(encoding);
        const std::string direct = textOf(nullptr, both, encoding, false);
        // 2 << 16 is 131072 bytes. A shorter text might fit into too few blocks to test the
        // borders between them.
        EXPECT_GT(direct.size(), std::size_t(2) << 16);
        // The NUL in the mesh name is gone, and the exclamation mark follows the accented letter
        // directly.
        EXPECT_NE(direct.find("\r\n# mesh 'caf\xC3\xA9!' from geometry 'builtin:quad'\r\n"), std::string::npos);
        // The first z is 0 * -0.3, a negative zero, which has to appear without a sign. The second
        // point has j = 1 and so z = -0.3.
        EXPECT_NE(direct.find("\r\n# mesh 'gr\xC3\xBCn' from geometry 'builtin:quad'\r\nv 0.000 0.000 0.000\r\n"
                              "v 0.000 0.000 -0.300\r\n"),
                  std::string::npos);
        // Invalid code points: "?" in the native encoding, dropped in UTF-8.
        const std::string invalid = encoding == mox::SimpleOutputCallbacks::SE_NATIVE ? "??" : "";
        // The line feed inside the material name comes out as CR LF, like the line ends of the
        // writer itself.
        const std::string used = "\r\ns off\r\nusemtl Stra\xC3\x9F"
                                 "e\r\nx" +
                                 invalid + "y\r\nf 1 2 3 4\r\n";
        EXPECT_NE(direct.find(used), std::string::npos);
        // Every line feed follows a carriage return.
        EXPECT_EQ(std::regex_replace(direct, std::regex("\r\n"), "").find('\n'), std::string::npos);
        // The direct text is the reference; the wrapper and the tasks are then added one at a time
        // and finally together.
        EXPECT_EQ(textOf(nullptr, both, encoding, true), direct);
        EXPECT_EQ(textOf(&tasks, both, encoding, false), direct);
        EXPECT_EQ(textOf(&tasks, both, encoding, true), direct);
        // The lone mesh gets a reference of its own, since its file differs from that of both
        // meshes.
        const std::string segments = textOf(&tasks, alone, encoding, false);
        EXPECT_EQ(segments, textOf(nullptr, alone, encoding, false));
        EXPECT_EQ(segments, textOf(&tasks, alone, encoding, true));
    }
    // UTF-16 goes as wide text whatever the output.
    EXPECT_EQ(textOf(&tasks, both, mox::SimpleOutputCallbacks::SE_UTF16, false),
              textOf(&tasks, both, mox::SimpleOutputCallbacks::SE_UTF16, true));

    // Two meshes too large for a batch with a small one between them: each goes alone, and their
    // segments run as one set of pieces, started or not.
    MeshSpec large{L"groß", {}, {}, {}, {}, {}, {}};
    // 331 by 331 points make 109561 vertices, with one triangle in each of the 108900 cells.
    constexpr std::uint32_t SIDE = 330;
    for (std::uint32_t i = 0; i <= SIDE; ++i)
        for (std::uint32_t j = 0; j <= SIDE; ++j)
            large.positions.insert(large.positions.end(), {i * 0.5, 1.0, j * -0.25});
    // Half of a cell is enough here: for i = 0 and j = 0 the corners are 0, 1 and 331.
    for (std::uint32_t i = 0; i < SIDE; ++i)
        for (std::uint32_t j = 0; j < SIDE; ++j)
            large.faces.push_back({i * (SIDE + 1) + j, i * (SIDE + 1) + j + 1, (i + 1) * (SIDE + 1) + j});
    // Both large entries are built from the same data, but their face indices still differ, since
    // the later one starts after all vertices written before it.
    const std::vector<OBJInstance> apart = {
        instance({mesh(large, street), mesh(small, street), mesh(large, street)}, {street, street, street})};
    const std::string direct = textOf(nullptr, apart, mox::SimpleOutputCallbacks::SE_UTF8, false);
    StartingTasks starting;
    EXPECT_EQ(textOf(&starting, apart, mox::SimpleOutputCallbacks::SE_UTF8, false), direct);
    EXPECT_EQ(textOf(&tasks, apart, mox::SimpleOutputCallbacks::SE_UTF8, false), direct);
    // One start for the two large meshes together, not one for each.
    EXPECT_EQ(starting.starts, 1);
}

// The order of the checks matters: the file is already closed when the exception arrives, before
// endExport or the encoder's end could have done it.
TEST(OBJEncoderFile, AFailedWriteFailsTheExportAndClosesTheFile) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    RecordingOutput output;
    output.failWriteAt = 0;
    // Without materials no library adds a second file to the recorded calls.
    const MapPtr options =
        encoderOptions(OBJ, [](mox::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); });
    const auto encoder = createEncoder(OBJ, options, &output);
    auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
    obj.beginExport();
    const auto red = material(L"red");
    try {
        obj.writeInstances(nullptr, {instance({mesh(QUAD, red)}, {red})});
        // Reached only when writeInstances returned normally.
        ADD_FAILURE() << "a failed write must not pass as success";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ENCODE_FAILED);
    }
    // Exactly one close: a file left open would give 0, and closing it again during clean-up would
    // give 2.
    EXPECT_EQ(output.closes, 1u);
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.OBJEncoder' : failed to write file/block "
                            L"'base_name_0.obj'."));
    // A file whose write failed is not counted.
    EXPECT_EQ(obj.state()->fileCount, 0u);
}

// A skipped file is a warning and not an error, so the call returns and the export goes on.
TEST(OBJEncoderFile, SkipWarnsAndCountingGoesOn) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    RecordingOutput output;
    // The output itself reports that the file exists, and the encoder has to understand this
    // status as a skip.
    output.openStatus = mox::STATUS_FILE_ALREADY_EXISTS;
    const MapPtr options = encoderOptions(OBJ, [](mox::AttributeMapBuilder& b) {
        b.setString(L"existingFiles", L"SKIP");
        // Needed for the statistics checked at the end.
        b.setBool(L"writeLog", true);
    });
    const auto encoder = createEncoder(OBJ, options, &output);
    auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
    obj.beginExport();
    const auto red = material(L"red");
    obj.writeInstances(nullptr, {instance({mesh(QUAD, red)}, {red})});
    // From here on opening succeeds, so the second file is really written.
    output.openStatus = mox::STATUS_OK;
    obj.writeInstances(nullptr, {instance({mesh(QUAD, red)}, {red})});
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.OBJEncoder' : must not override, skipping write "
                            L"operation of 'base_name_0.obj'."));
    EXPECT_EQ(output.calls.at(0), L"open base_name_0.obj 1");
    // The skipped file used up number 0. If it did not, the second call would ask for the same
    // name again.
    EXPECT_EQ(output.calls.at(1), L"open base_name_1.obj 1");
    // One set for two calls: the skipped file delivers no statistics.
    ASSERT_EQ(output.statistics.size(), 1u);
    const auto& stats = *output.statistics[0];
    // The one polygon is that of the second quad; counting the skipped one as well would give 2.
    EXPECT_EQ(stats.getInt(L"Total Polygons"), 1);
    EXPECT_EQ(stats.getInt(L"Total Meshes"), 1);
    std::size_t count = 0;
    // The material names and the polygon counts are parallel arrays, so entry 0 of both belongs to
    // red.
    EXPECT_EQ(std::wstring(stats.getStringArray(L"Material", &count)[0]), L"red");
    EXPECT_EQ(stats.getIntArray(L"Polygons", &count)[0], 1);
}

TEST(OBJEncoderFile, NumberOutputRule) {
    struct Case {
        double precision;
        int digits;
    };
    // The number of digits is the smallest whose last place is no coarser than the precision. For
    // 0.0005 three digits would give steps of 0.001, so it takes four.
    for (const Case& c : {Case{0.001, 3}, Case{0.0001, 4}, Case{0.0005, 4}, Case{1, 0}, Case{0.00001, 5}})
        EXPECT_EQ(OBJFileWriter::digitsOf(c.precision), c.digits) << c.precision;
    // With 3 digits everything inside (-0.001, 0.001) is written as +0, also what rounding would
    // lift to 0.001; 0.001 itself is no longer inside.
    struct Zero {
        double value;
        double written;
    };
    for (const Zero& z : {Zero{0.0004, 0.0}, Zero{-0.0004, 0.0}, Zero{0.0007, 0.0}, Zero{0.0009, 0.0},
                          Zero{-0.0009, 0.0}, Zero{0.001, 0.001}, Zero{-0.001, -0.001}}) {
        // Plain rounding would turn 0.0007 into 0.001, but the zero band is applied to the value
        // before rounding.
        const double written = OBJFileWriter::roundTo(z.value, 3);
        EXPECT_DOUBLE_EQ(written, z.written) << z.value;
        // The comparison above takes -0.0 and 0.0 as equal, so the sign is checked separately; a
        // negative zero would be printed as -0.000.
        EXPECT_EQ(std::signbit(written), std::signbit(z.written)) << z.value;
    }
    // 0.0025 is 2.5 thousandths, a tie that goes to the even 2.
    EXPECT_DOUBLE_EQ(OBJFileWriter::roundTo(0.0025, 3), 0.002); // half to even
    // The even neighbour of -1.5 is -2, so the tie moves away from zero here.
    EXPECT_DOUBLE_EQ(OBJFileWriter::roundTo(-1.5, 0), -2.0);
}

// The line's numbers are the C library's text: printf's %.*f for coordinates, %llu for indices.
TEST(OBJEncoderFile, LineNumbersAreThePrintfText) {
    // snprintf returns the full length even when it has to cut the text, so the buffer must be
    // large enough. The longest number here has 39 digits before the point, far fewer than 512.
    const auto printed = [](const char* format, auto... values) {
        char text[512];
        const int length = std::snprintf(text, sizeof text, format, values...);
        return std::string(text, text + length);
    };
    // No rounding rule applies at this level: -0.0 keeps its sign, and tiny values are printed as
    // printf does.
    for (const int digits : {0, 1, 3, 5})
        for (const double value : {0.0, -0.0, 0.125, -2.5, 1e-7, 123456.789, -3.4028234663852886e38, 1.0 / 3.0}) {
            OBJTextLine line;
            line.appendFixed(value, digits);
            EXPECT_EQ(line.str(), printed("%.*f", digits, value)) << value << " " << digits;
        }
    // Every length of digits, at both of its ends.
    std::vector<std::uint64_t> indices = {0, 4294967296ull, ~std::uint64_t(0)};
    // For power = 100 this adds 100, 999, 199 and 900. The last round uses 10^18, whose product
    // 10^19 still fits into 64 bits, so neither the entries nor the step of the loop overflow.
    for (std::uint64_t power = 1; power <= 1000000000000000000ull; power *= 10)
        indices.insert(indices.end(), {power, power * 10 - 1, power * 2 - 1, power * 9});
    for (const std::uint64_t index : indices) {
        OBJTextLine line;
        line.append("f ");
        line.appendUnsigned(index);
        EXPECT_EQ(line.str(), "f " + printed("%llu", static_cast<unsigned long long>(index)));
        // The same as a face index, from its corner or its base, after a shorter and a longer one.
        const auto corner = static_cast<std::uint32_t>(std::min<std::uint64_t>(index, 4294967295u));
        // The short 7 and the long last corner put numbers of different lengths next to the tested
        // one. Even for the largest index the base plus 4294967295 is 2^64 - 1 and does not wrap.
        const std::uint32_t corners[] = {7, corner, 4294967295u};
        OBJTextLine face;
        face.append("f");
        face.appendIndices(corners, std::size(corners), index - corner);
        std::string expected = "f";
        for (const std::uint32_t c : corners)
            expected += " " + printed("%llu", static_cast<unsigned long long>(index - corner + c));
        EXPECT_EQ(face.str(), expected);
    }
    // A face's indices after their base, written in one go: sums across 2^32 and up to 2^64 - 1.
    const std::uint32_t corners[] = {0, 9, 99, 4294967295u, 7};
    // Base 1 takes the largest corner to 4294967296, just past 32 bits. The last base is chosen so
    // that the same corner gives exactly 2^64 - 1.
    for (const std::uint64_t base : {std::uint64_t(1), std::uint64_t(4294967296ull), ~std::uint64_t(0) - 4294967295u}) {
        OBJTextLine line;
        line.append("f");
        line.appendIndices(corners, std::size(corners), base);
        std::string expected = "f";
        for (const std::uint32_t corner : corners)
            expected += " " + printed("%llu", static_cast<unsigned long long>(base + corner));
        EXPECT_EQ(line.str(), expected);
    }
}

// A coordinate is written as printf's %.*f of roundTo's value, also where the text is made from
// the rounded integer: around every power of ten, at ties, near the zero band and far out.
TEST(OBJEncoderFile, RoundedCoordinatesAreThePrintfTextOfTheRoundedValue) {
    // The longest text comes from 1e300 with 17 digits: 301 digits, a point and 17 more make 319
    // characters, which fits.
    const auto printed = [](int digits, double value) {
        char text[512];
        const int length = std::snprintf(text, sizeof text, "%.*f", digits, value);
        return std::string(text, text + length);
    };
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.0005,
                                  -0.0005,
                                  0.001,
                                  -0.001,
                                  0.0025,
                                  0.9999995,
                                  -0.9999995,
                                  1.0,
                                  -1.5,
                                  2.5,
                                  123.4565,
                                  1e15,
                                  -1e15,
                                  1.2e16,
                                  9.9e17,
                                  1e300,
                                  -1e-300,
                                  5e-324,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // A fixed start value makes the numbers the same in each run, so a failure can be repeated.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        // The unsigned product wraps modulo 2^64, which this generator relies on.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift leaves 53 bits, as many as a double holds exactly. Divided by 2^53 and moved
        // by 0.5 they lie from -0.5 up to, but not including, 0.5.
        const double mantissa = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        // The powers run from -20 to 19, which spreads the values from deep inside the zero band
        // to far beyond it.
        values.push_back(mantissa * std::pow(10.0, static_cast<int>((state >> 3) % 40) - 20));
    }
    for (const int digits : {0, 1, 3, 4, 6, 9, 17})
        for (const double value : values) {
            OBJTextLine line;
            OBJFileWriter::appendRounded(line, value, digits);
            // Texts are compared and not numbers, so NaN, the infinities and the sign of zero are
            // covered too.
            ASSERT_EQ(line.str(), printed(digits, OBJFileWriter::roundTo(value, digits))) << value << " " << digits;
        }
    // A line made in one piece from the integers is the line of the numbers one by one.
    for (const int digits : {0, 3, 6, 17}) {
        const OBJFileWriter::Rounding rounding(digits);
        // Takes the values in threes and leaves out a remainder: 20023 values give 6674 lines and
        // one value unused.
        for (std::size_t i = 0; i + 3 <= values.size(); i += 3) {
            std::int64_t scaled[3];
            bool whole = true;
            for (std::size_t c = 0; c < 3; ++c)
                whole = whole && OBJFileWriter::scaledOf(values[i + c], rounding, scaled[c]);
            if (!whole)
                continue;
            OBJTextLine piece, oneByOne;
            // The 2 is the length of the keyword and the 3 the number of values. The call writes
            // the blanks and the line feed itself, which the other line has to add one by one.
            piece.appendScaledLine("vn", 2, scaled, 3, digits);
            oneByOne.append("vn");
            for (std::size_t c = 0; c < 3; ++c) {
                oneByOne.append(' ');
                OBJFileWriter::appendRounded(oneByOne, values[i + c], rounding);
            }
            oneByOne.append('\n');
            ASSERT_EQ(piece.str(), oneByOne.str()) << i << " " << digits;
        }
    }
}

// The first argument is in bytes and the second in megabytes of 1048576 bytes.
TEST(OBJEncoderFile, TheMemoryBudgetIsCountedIn64Bits) {
    // A budget of 0 or less means no limit, so even the largest estimate does not reach it.
    EXPECT_FALSE(OBJEncoder::budgetReached(~std::uint64_t(0), 0));
    EXPECT_FALSE(OBJEncoder::budgetReached(~std::uint64_t(0), -5));
    EXPECT_FALSE(OBJEncoder::budgetReached(500ull * 1048576 - 1, 500));
    // Meeting the budget exactly already counts as reached; one byte less, as above, does not.
    EXPECT_TRUE(OBJEncoder::budgetReached(500ull * 1048576, 500));
    // 4096 MB wraps to 0 in 32 bits; a small estimate must not reach it.
    EXPECT_FALSE(OBJEncoder::budgetReached(1024, 4096));
    // 4096 * 1048576 is 2^32, the first product that 32 bits cannot hold.
    EXPECT_TRUE(OBJEncoder::budgetReached(4096ull * 1048576, 4096));
}

} // namespace
