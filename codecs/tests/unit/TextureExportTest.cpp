#include "TextureExportSupport.h"

#include "common/TextureExport.h"
#include "mox/OutputCallbacks.h"
#include "moxx/StatusException.h"


#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

using namespace codecstest;

TEST_F(TextureExport, NamesFollowTheEncoderTheUriAndThePrefix) {
    using F = moxx::Texture;
    struct Case {
        const wchar_t* uri;
        F::PixelFormat format;
        // 0 leaves the choice to the extension in the URI and, where that matches no encoder, to
        // the pixel format. 1 to 4 force JPEG, PNG, TIFF and DDS.
        std::uint8_t forced;
        const wchar_t* name;
    };
    // An extension that fits the chosen encoder is kept as written, so brick.jpeg stays .jpeg,
    // while another is replaced. A name in the query wins over the path, and of the two such cases
    // only the memory URI gets the prefix "house".
    const Case cases[] = {
        {L"file:/t/brick.jpg", F::RGB8, 2, L"brick.png"},
        {L"file:/t/brick.jpg", F::RGB8, 0, L"brick.jpg"},
        {L"file:/t/brick.jpeg", F::RGB8, 1, L"brick.jpeg"},
        {L"memory://1/3.raw?name=facade", F::RGB8, 0, L"house_facade.jpg"},
        {L"file:/t/wall.png?name=facade", F::RGB8, 0, L"facade.png"},
        // No encoder lists .bmp: the pixel format decides.
        {L"file:/t/a.bmp", F::RGB8, 0, L"a.jpg"},
        {L"file:/t/a.bmp", F::GREY8, 0, L"a.jpg"},
        {L"file:/t/a.bmp", F::RGBA8, 0, L"a.png"},
        {L"file:/t/a.bmp", F::GREY16, 0, L"a.png"},
        {L"file:/t/a.bmp", F::FLOAT32, 0, L"a.png"},
        {L"file:/t/a.tiff", F::RGBA8, 0, L"a.tiff"},
        {L"file:/t/a.tiff", F::RGBA8, 4, L"a.dds"},
        // Without an extension the file takes the encoder's first one.
        {L"file:/t/noext", F::RGB8, 3, L"noext.tif"},
        {L"file:/t/noext", F::RGBA8, 0, L"noext.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uri, c.uri + std::wcslen(c.uri)));
        const auto t = texture(c.uri, c.format);
        const Exported e = exportOne(t, c.forced);
        EXPECT_EQ(e.name, c.name);
        ASSERT_EQ(e.blocks.size(), 1u);
        EXPECT_EQ(e.blocks[0].name, c.name);
        EXPECT_EQ(e.blocks[0].bytes, std::string(reinterpret_cast<const char*>(t->getBuffer()), t->getBufferSize()));
    }
}

// The same texture is exported twice into one namespace and must be written twice under different
// names. The namespace, not the preparator or the texture, holds the names already taken.
TEST_F(TextureExport, NothingIsRememberedAndUniquenessComesFromTheNamespace) {
    const auto brick = texture(L"file:/t/brick.jpg", moxx::Texture::RGB8);
    const MemoryPtr memory = memoryOutput();
    moxx::DefaultNamePreparator names;
    const auto ns = names.newNamespace();
    const std::wstring first = common::exportTexture(brick, *memory, names, ns, L"", 0, nullptr);
    const std::wstring second = common::exportTexture(brick, *memory, names, ns, L"", 0, nullptr);
    EXPECT_EQ(first, L"brick.jpg");
    EXPECT_NE(second, first);
    const auto blocks = blocksOf(*memory);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].name, first);
    EXPECT_EQ(blocks[1].name, second);
    // A fresh namespace hands out the first name again.
    EXPECT_EQ(common::exportTexture(brick, *memory, names, names.newNamespace(), L"", 0, nullptr), first);
}

TEST_F(TextureExport, ExistingFilesModesAboveZeroSkip) {
    const auto t = texture(L"file:/t/a.png", moxx::Texture::RGBA8);
    for (const std::int32_t mode : {0, 1, 2}) {
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> options(
            common::createTextureEncoderOptions(L"com.vorn.mox.codecs.PNGEncoder", L"a.png", mode));
        EXPECT_EQ(std::wstring(options->getString(L"existingFiles")), mode == 0 ? L"OVERWRITE" : L"SKIP");
        EXPECT_TRUE(options->getBool(L"textureFlipH"));
        EXPECT_EQ(std::wstring(options->getString(L"textureName")), L"a.png");
    }
    testsupport::TempDir dir;
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the export looks for the file.
    std::ofstream(dir.path() / "a.png") << "old";
    mox::FileOutputCallbacks* files =
        mox::FileOutputCallbacks::create(dir.path().wstring().c_str(), mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    // A skipped file is not an error: the name comes back as if it had been written, and the
    // content stays "old".
    EXPECT_EQ(common::encodeTexture(t, L"com.vorn.mox.codecs.PNGEncoder", *files, L"a.png", 2), L"a.png");
    files->destroy();
    std::ifstream in(dir.path() / "a.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(TextureExport, FailuresComeBeforeAnyWrite) {
    const MemoryPtr memory = memoryOutput();
    moxx::DefaultNamePreparator names;
    const auto ns = names.newNamespace();
    const auto invalid = moxx::TextureBuilder().createTexture(moxx::URI::create(L"file:/t/a.png"), 0, 0,
                                                              moxx::Texture::RGB8, nullptr);
    // A null pointer and a texture of zero size must be refused alike, with a status and not a
    // crash.
    for (const auto& t : {std::shared_ptr<moxx::Texture>(), invalid}) {
        try {
            common::exportTexture(t, *memory, names, ns, L"", 0, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_VALUE);
        }
    }
    // One past the highest format the table above forces. This failure is a std::invalid_argument,
    // not a StatusException, so callers have to handle both types.
    const std::uint8_t five = 5;
    try {
        common::exportTexture(texture(L"file:/t/a.png", moxx::Texture::RGB8), *memory, names, ns, L"", 0, &five);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unsupported format");
    }
    // The failed exports all shared this output, so zero blocks proves that each gave up before
    // opening a file.
    EXPECT_EQ(memory->getNumBlocks(), 0u);
}

TEST(TextureExportNames, ReservedUriCharactersAndBlanksStayInTheName) {
    StartedCodecs started;
    // Only an extension is replaced or added. '#', '?' and blanks are not taken as URI syntax, %20
    // is not decoded, and the result starts with a slash.
    EXPECT_EQ(common::textureFileName(L"a #b?c d", L".png"), L"/a #b?c d.png");
    EXPECT_EQ(common::textureFileName(L"x%20y.jpg", L".png"), L"/x%20y.png");
}

} // namespace
