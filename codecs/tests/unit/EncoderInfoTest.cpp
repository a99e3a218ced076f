/*
 * Pins down the self-description of the encoders. An encoder info is looked up by ID, written as
 * XML and compared byte for byte with a stored file, after which xmllint confirms that the text is
 * well formed. A separate test takes the icon out of two descriptions, decodes it and has pngcheck
 * read its size. Missing outside programs skip just the steps that follow, since the direct
 * comparisons come first.
 */
#include "UnitSupport.h"

#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"

#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace codecstest;

std::string xmlOf(const wchar_t* id) {
    const mox::EncoderInfo* info = mox::createEncoderInfo(id);
    EXPECT_NE(info, nullptr);
    const std::string xml = moxx::MOXUtils::objectToXML(info);
    // The XML has already been copied into a string, so the result outlives the info.
    info->destroy();
    return xml;
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings as stored, so the comparison is exact. A file that cannot be
    // opened yields an empty string and shows up as a difference.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The golden description; MOX_CODECS_UPDATE_GOLDEN=1 rewrites it from the current build.
void expectGolden(const std::string& xml, const std::string& file) {
    const std::filesystem::path path = std::filesystem::path(MOX_CODECS_TEST_DATA) / file;
    // The presence of the variable is what counts; its value is not read. The temporary stream
    // closes at the end of the statement, so the new contents are on disk before readFile runs.
    if (std::getenv("MOX_CODECS_UPDATE_GOLDEN") != nullptr)
        std::ofstream(path, std::ios::binary) << xml;
    EXPECT_EQ(xml, readFile(path)) << file;
    if (!testsupport::haveProgram("xmllint"))
        MOX_SKIP_WITHOUT_CHECKER("xmllint not available");
    testsupport::TempDir dir;
    const auto document = dir.path() / "info.xml";
    // An XML declaration has to be the very first thing in a document, so it is written ahead of
    // the description.
    std::ofstream(document) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << xml;
    EXPECT_EQ(testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(document.string())).exitCode, 0);
}

TEST(EncoderInformation, OBJEncoderGolden) {
    StartedCodecs started;
    expectGolden(xmlOf(L"com.vorn.mox.codecs.OBJEncoder"), "OBJEncoderInfo.xml");
}

TEST(EncoderInformation, FBXEncoderGolden) {
    StartedCodecs started;
    expectGolden(xmlOf(L"com.vorn.mox.codecs.FBXEncoder"), "FBXEncoderInfo.xml");
}

TEST(EncoderInformation, MTLEncoderGolden) {
    StartedCodecs started;
    expectGolden(xmlOf(L"com.vorn.mox.codecs.MTLEncoder"), "MTLEncoderInfo.xml");
}

// Every default, order, group, enumeration and hidden flag of the glTF encoder, and the
// decoder's icon.
TEST(EncoderInformation, GLTFEncoderGolden) {
    StartedCodecs started;
    expectGolden(xmlOf(L"com.vorn.mox.codecs.GLTFEncoder"), "GLTFEncoderInfo.xml");
}

TEST(EncoderInformation, ColladaEncoderGolden) {
    StartedCodecs started;
    expectGolden(xmlOf(L"com.vorn.mox.codecs.ColladaEncoder"), "ColladaEncoderInfo.xml");
}

TEST(EncoderInformation, TheSharedIconIsA64By64PNG) {
    StartedCodecs started;
    std::vector<std::string> icons;
    for (const wchar_t* id : {L"com.vorn.mox.codecs.OBJEncoder", L"com.vorn.mox.codecs.MTLEncoder"}) {
        const mox::EncoderInfo* info = mox::createEncoderInfo(id);
        std::size_t count = 0;
        const char* const* list = info->getIcons(&count);
        // Guards the access to list[0] below.
        ASSERT_EQ(count, 1u);
        // Copies the text, because the info that supplied the list is destroyed on the next line.
        icons.emplace_back(list[0]);
        info->destroy();
    }
    // Once the two are known to be equal, checking icons[0] with pngcheck covers both.
    EXPECT_EQ(icons[0], icons[1]);
    if (!testsupport::haveProgram("pngcheck"))
        MOX_SKIP_WITHOUT_CHECKER("pngcheck not available");
    testsupport::TempDir dir;
    const auto text = dir.path() / "icon.b64";
    const auto file = dir.path() / "icon.png";
    std::ofstream(text) << icons[0];
    ASSERT_EQ(testsupport::runCommand("base64 -d " + testsupport::shellQuote(text.string()) + " > " +
                                      testsupport::shellQuote(file.string()))
                  .exitCode,
              0);
    const auto result = testsupport::runCommand("pngcheck " + testsupport::shellQuote(file.string()));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The exit code shows that the image is valid but not how large it is, so the size is looked
    // up in the printed text.
    EXPECT_NE(result.output.find("(64x64, "), std::string::npos) << result.output;
}

} // namespace
