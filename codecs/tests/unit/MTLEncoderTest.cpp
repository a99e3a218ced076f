/*
 * Runs the material library encoder against three kinds of output: memory for the exact text, a
 * recorder for calls, statistics and simulated failures, and a real folder for exported textures.
 * Most tests go through encodeMaterials, which builds the options and the encoder; those needing
 * other callbacks create the encoder themselves. Log messages and thrown statuses are checked on
 * the failure paths. In the last test two independent programs also read the written library
 * through a small OBJ file.
 */
#include "MTLEncoderSupport.h"

#include "testsupport/TestTextureEncoders.h"

#include "moxx/StatusException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace codecstest;

TEST(MTLEncoder, WritesTheExactTextWithAndWithoutASpecularPart) {
    StartedCodecs started;
    const auto plain = material(L"a");
    const auto shiny = material(L"b", [](moxx::MaterialBuilder& b) {
        b.setFloatArray(L"specularColor", {0.5, 0.5, 0.5});
        // These values show the number format, six significant digits: one third becomes 0.333333
        // and 1e-7 becomes 1e-07.
        b.setFloatArray(L"diffuseColor", {1.0 / 3.0, 1, 1e-7});
        b.setFloat(L"shininess", 20);
        b.setFloat(L"opacity", 0.25);
    });
    // Reflectivity alone is enough for the specular part: illum goes from 3 to 4 and Ns from 0 to
    // 1, while Ks stays black.
    const auto reflective = material(L"c", [](moxx::MaterialBuilder& b) { b.setFloat(L"reflectivity", 0.5); });
    EXPECT_EQ(encodeMaterials({plain, shiny, reflective}),
              "newmtl a\nillum 3\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nNs 0\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n\n"
              "newmtl b\nillum 4\nKa 0 0 0\nKd 0.333333 1 1e-07\nKs 0.5 0.5 0.5\nNs 20\nd 0.25\nTf 1.0 1.0 1.0\nNi "
              "1.0\n\n"
              "newmtl c\nillum 4\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nNs 1\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n\n");
    // The helper returns an empty string both for an empty block and for no block at all, so
    // either satisfies this.
    EXPECT_EQ(encodeMaterials({}), "");
}

TEST(MTLEncoder, FileTexturesAreNamedByTheirPathBumpFirst) {
    StartedCodecs started;
    // The in-memory texture below has to be written as an image, which needs a texture encoder.
    testsupport::registerTestTextureEncoders();
    const auto wall = fileTexture(L"file:/t/wall%20a.png");
    const auto bump = fileTexture(L"file:/t/normal.png");
    const auto memoryTexture = fileTexture(L"memory://1/2.raw");
    // A line break in a path would start a statement of its own.
    const auto broken = fileTexture(L"file:/t/a%0Ad%200.png");
    const auto first = material(L"first", [&](moxx::MaterialBuilder& b) {
        // The diffuse map is set before the bump map, yet the bump line is expected first: the
        // order of the lines is the encoder's and not that of the attributes.
        b.setTextureArrayItem(L"diffuseMap", 0, wall, L"file:/t/wall%20a.png");
        b.setTextureArrayItem(L"bumpMap", 0, bump, L"file:/t/normal.png");
        b.setFloat(L"bumpValue", 0.5);
    });
    const auto second = material(L"second", [&](moxx::MaterialBuilder& b) {
        b.setTextureArrayItem(L"diffuseMap", 0, wall, L"file:/t/wall%20a.png");
        b.setTextureArrayItem(L"opacityMap", 0, memoryTexture, L"memory://1/2.raw");
    });
    // In this path %0A is a line break and %20 a blank. The expected name is "/t/a_d 0.png": the
    // break is replaced by an underscore so that the statement stays on one line, and the blank is
    // kept.
    const auto third = material(L"third", [&](moxx::MaterialBuilder& b) {
        b.setTextureArrayItem(L"specularMap", 0, broken, L"file:/t/a%0Ad%200.png");
    });
    RecordingOutput output;
    // The return value is ignored because, with a recorder, the text arrives in output.strings.
    encodeMaterials(
        {first, second, third},
        [](mox::AttributeMapBuilder& b) {
            // With collecting off, textures that are files keep their own paths. The statistics
            // checked further down go with writeLog.
            b.setBool(L"collectTextures", false);
            b.setBool(L"writeLog", true);
        },
        &output);
    // The library may arrive in several pieces, so they are joined before the comparison.
    std::wstring text;
    for (const auto& s : output.strings)
        text += s;
    const std::wstring common = L"illum 3\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nNs 0\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n";
    // A valid specular texture makes the specular part count.
    const std::wstring shiny = L"illum 4\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nNs 1\nd 1\nTf 1.0 1.0 1.0\nNi 1.0\n";
    // The in-memory texture is exported even so, named after the base name.
    EXPECT_EQ(text, L"newmtl first\n" + common +
                        L"bump -bm 0.5 /t/normal.png\nmap_Kd /t/wall a.png\n\n"
                        L"newmtl second\n" +
                        common + L"map_Kd /t/wall a.png\nmap_d mox_mtl_encoder_2.jpg\n\n" + L"newmtl third\n" + shiny + L"map_Ks /t/a_d 0.png\n\n");
    ASSERT_EQ(output.statistics.size(), 1u);
    const auto& stats = *output.statistics[0];
    EXPECT_EQ(stats.getInt(L"Total Materials"), 3);
    std::size_t count = 0;
    // Each row is one texture position and has one column per material. The third material has a
    // single texture, so its column in the second row is empty, not missing.
    const wchar_t* const* row1 = stats.getStringArray(L"Texture_1", &count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::wstring(row1[0]), L"/t/wall a.png");
    EXPECT_EQ(std::wstring(row1[1]), L"mox_mtl_encoder_2.jpg");
    EXPECT_EQ(std::wstring(row1[2]), L"");
    // Positions follow the written order, so the first material's entry here is its bump map and
    // its diffuse map is in Texture_1.
    const wchar_t* const* row0 = stats.getStringArray(L"Texture_0", &count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::wstring(row0[0]), L"/t/normal.png");
    EXPECT_EQ(std::wstring(row0[1]), L"/t/wall a.png");
    EXPECT_EQ(std::wstring(row0[2]), L"/t/a_d 0.png");
    EXPECT_EQ(output.closes, 2u);
}

TEST(MTLEncoder, SkipsAnExistingLibraryAndRefusesOtherCallbacks) {
    StartedCodecs started;
    // The handler has to exist before the encoder runs, or the messages would not be captured.
    testsupport::CapturingLogHandler log;
    RecordingOutput output;
    // The recorder answers the encoder's open call with this status, which imitates an existing
    // file without a real one.
    output.openStatus = mox::STATUS_FILE_ALREADY_EXISTS;
    encodeMaterials(
        {material(L"a")}, [](mox::AttributeMapBuilder& b) { b.setString(L"existingFiles", L"SKIP"); }, &output);
    // The open call is the only one recorded, so nothing is written or closed after the skip. The
    // encode also returns normally: a skipped file is no failure.
    EXPECT_EQ(output.calls, std::vector<std::wstring>{L"open mox_mtl_encoder.mtl 1"});
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.MTLEncoder' : must not override, skipping write "
                            L"operation of 'mox_mtl_encoder.mtl'."));

    RecordingOutput failing;
    // Any other reason for not opening the file must surface as an exception, in contrast to the
    // skip above.
    failing.openStatus = mox::STATUS_COULD_NOT_OPEN_FILE;
    try {
        encodeMaterials({material(L"a")}, {}, &failing);
        ADD_FAILURE();
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ENCODE_FAILED);
    }
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.MTLEncoder' : failed to create file/block "
                            L"'mox_mtl_encoder.mtl'."));

    // Plain callbacks have no output streams.
    class NoOutput final : public testsupport::AcceptingCallbacks<> {
    public:
        explicit NoOutput(RecordingOutput& r) : r(r) {}
        // Errors are passed on to a recorder, so this class differs from the other outputs only in
        // having no streams.
        mox::Status assetError(std::size_t a, mox::LumoErrorLevel b, const wchar_t* c, const wchar_t* d,
                               const wchar_t* e) override {
            return r.assetError(a, b, c, d, e);
        }

    private:
        RecordingOutput& r;
    };
    RecordingOutput unused;
    NoOutput plain(unused);
    // The encoder is created by hand because encodeMaterials accepts only a RecordingOutput or its
    // own memory output.
    const auto encoder = createEncoder(MTL, encoderOptions(MTL, {}), &plain);
    try {
        encoder->encode(std::vector<std::shared_ptr<moxx::Content>>{material(L"a")});
        ADD_FAILURE();
    } catch (const moxx::StatusException& e) {
        // This status differs from that of a failed open, so a caller can tell unsuitable
        // callbacks from a failed write.
        EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

TEST(MTLEncoder, AFailedWriteFailsTheEncodeAndStillCloses) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    RecordingOutput output;
    // Makes the very first write fail, after the file was opened successfully.
    output.failWriteAt = 0;
    try {
        encodeMaterials({material(L"a")}, {}, &output);
        ADD_FAILURE() << "a failed write must not pass as success";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ENCODE_FAILED);
    }
    // The open succeeded, so exactly one close is due even though the encode ends in an exception.
    // Without it the output would stay open.
    EXPECT_EQ(output.closes, 1u);
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.MTLEncoder' : failed to write file/block "
                            L"'mox_mtl_encoder.mtl'."));
}

// Reduces a library to its texture statements, in file order. Searching backwards from position 0
// can match only at the start of the line, which makes rfind a prefix test.
std::vector<std::string> textureLines(const std::string& mtl) {
    std::vector<std::string> lines;
    std::istringstream in(mtl);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("map_", 0) == 0 || line.rfind("bump", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened gives an
// empty string and no error.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// tinyobjloader and assimp read the library through an OBJ file that uses both materials.
void expectOutsideReadersFindTheTextures(const std::filesystem::path& dir, const std::string& brick,
                                         const std::string& mask, const std::string& shine) {
    // The OBJ file is placed beside walls.mtl because its mtllib line names the library without a
    // directory.
    const auto obj = dir / "m.obj";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before either program opens it.
    std::ofstream(obj) << "mtllib walls.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl first\nf 1 2 3\n"
                          "usemtl second\nf 1 3 2\n";
    const auto tiny = testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                              testsupport::shellQuote(MOX_CODECS_TEST_DATA "/read_mtl_textures.py") +
                                              " " + testsupport::shellQuote(obj.string()));
    EXPECT_EQ(tiny.exitCode, 0) << tiny.output;
    // The script prints one line per material with its name, diffuse, opacity, bump and specular
    // texture. The second material has neither opacity nor bump, hence the two empty fields before
    // its specular one.
    EXPECT_EQ(tiny.output, "first|" + brick + "|" + mask + "|walls_relief.jpg|\nsecond|" + brick + "|||" + shine +
                               "\n");
    const auto assimp = testsupport::runCommand("assimp info " + testsupport::shellQuote(obj.string()));
    // When the heading is absent, find gives npos, and the min turns that into the text's length.
    // The substring is then empty and the checks below fail with the whole output, where substr
    // alone would throw.
    const std::string refs = assimp.output.substr(std::min(assimp.output.find("Texture Refs:"), assimp.output.size()));
    for (const std::string& name : {brick, mask, shine, std::string("walls_relief.jpg")})
        EXPECT_NE(refs.find("'" + name + "'"), std::string::npos) << assimp.output;
    std::filesystem::remove(obj);
}

TEST(MTLEncoder, ExportsEachTextureOnceAndNamesTheWrittenFiles) {
    namespace fs = std::filesystem;
    StartedCodecs started;
    testsupport::registerTestTextureEncoders();
    const auto brick = pixelTexture(L"file:/t/brick.jpg", moxx::Texture::RGB8);
    const auto mask = pixelTexture(L"file:/t/mask.png", moxx::Texture::RGBA8);
    // The name in the query becomes part of the file name: the base name "walls" and "relief" give
    // walls_relief.jpg.
    const auto relief = pixelTexture(L"memory://1/3.raw?name=relief", moxx::Texture::RGB8);
    const auto shine = pixelTexture(L"file:/t/shine.tif", moxx::Texture::RGB8);
    const auto first = material(L"first", [&](moxx::MaterialBuilder& b) {
        b.setTextureArrayItem(L"diffuseMap", 0, brick, L"file:/t/brick.jpg");
        b.setTextureArrayItem(L"opacityMap", 0, mask, L"file:/t/mask.png");
        b.setTextureArrayItem(L"bumpMap", 0, relief, L"memory://1/3.raw?name=relief");
    });
    const auto second = material(L"second", [&](moxx::MaterialBuilder& b) {
        // The same brick texture as in the first material: it must be written once, and both
        // map_Kd lines must name that file.
        b.setTextureArrayItem(L"diffuseMap", 0, brick, L"file:/t/brick.jpg");
        b.setTextureArrayItem(L"specularMap", 0, shine, L"file:/t/shine.tif");
    });
    // The lines keep the order of the library, and the code below picks them by index: 1 is the
    // first map_Kd, 2 is map_d and 4 is map_Ks. The files must be listed in sorted order.
    struct Case {
        bool collect;
        bool skip;
        std::vector<std::string> lines;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {true, false,
         {"bump -bm 1 walls_relief.jpg", "map_Kd brick.jpg", "map_d mask.png", "map_Kd brick.jpg", "map_Ks shine.tif"},
         {"brick.jpg", "mask.png", "shine.tif", "walls.mtl", "walls_relief.jpg"}},
        // File textures stay where they are; the in-memory one still needs a file.
        {false, false,
         {"bump -bm 1 walls_relief.jpg", "map_Kd /t/brick.jpg", "map_d /t/mask.png", "map_Kd /t/brick.jpg",
          "map_Ks /t/shine.tif"},
         {"walls.mtl", "walls_relief.jpg"}},
        // An existing texture is left alone and still named.
        {true, true,
         {"bump -bm 1 walls_relief.jpg", "map_Kd brick.jpg", "map_d mask.png", "map_Kd brick.jpg", "map_Ks shine.tif"},
         {"brick.jpg", "mask.png", "shine.tif", "walls.mtl", "walls_relief.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.collect) + std::to_string(c.skip));
        testsupport::TempDir dir;
        // Only brick.jpg exists beforehand, with content no encoder would write, so the test can
        // see that it was left alone while the other files were still created.
        if (c.skip)
            std::ofstream(dir.path() / "brick.jpg") << "old";
        mox::FileOutputCallbacks* files = mox::FileOutputCallbacks::create(
            dir.path().wstring().c_str(), mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
        {
            const MapPtr options = encoderOptions(MTL, [&](mox::AttributeMapBuilder& b) {
                b.setString(L"baseName", L"walls");
                b.setBool(L"collectTextures", c.collect);
                b.setString(L"existingFiles", c.skip ? L"SKIP" : L"OVERWRITE");
            });
            const auto encoder = createEncoder(MTL, options, files);
            encoder->encode({first, second});
        }
        // The encoder was given this pointer, so the block above ends its life before the
        // callbacks are destroyed. Destroying them also comes before the files are read.
        files->destroy();
        EXPECT_EQ(textureLines(normalised(readFile(dir.path() / "walls.mtl"))), c.lines);
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            written.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to match the table.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.files);
        if (c.collect) {
            // The RGB8 pixel is three zero bytes, and the test encoder writes them out unchanged.
            // When the file was skipped, the old text must still be there.
            EXPECT_EQ(readFile(dir.path() / "brick.jpg"), c.skip ? "old" : std::string(3, '\0'));
        }
        // The skip case expects the same lines as the first one, so the outside programs run only
        // for the other two. The substr calls cut off the keyword and its blank, seven characters
        // for "map_Kd " and "map_Ks " and six for "map_d ", which leaves "/t/brick.jpg" of "map_Kd
        // /t/brick.jpg".
        if (!c.skip)
            expectOutsideReadersFindTheTextures(dir.path(), c.lines[1].substr(7), c.lines[2].substr(6),
                                                c.lines[4].substr(7));
    }
}

} // namespace
