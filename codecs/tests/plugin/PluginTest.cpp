/*
 * Starts the library with the built plug-in and checks what a host can observe: the registration
 * lines in the log, the symbols the binary exports, the decoder chosen for a URI, and assets read
 * back as geometry. Each test that needs the library holds its own Library object, so start-up and
 * shutdown follow its scope. Where log lines matter, the capturing handler is created before the
 * library, because registration is logged during start-up.
 */
#include "CodecsTestSupport.h"

#include "moxx/DataBackend.h"
#include "moxx/ExtensionManager.h"
#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"

#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace codecstest;

// These ids are a sample of what the plug-in registers, not a full list, so a new factory needs no
// change here.
const std::vector<std::wstring> IDS = {L"com.vorn.mox.codecs.FBXDecoder", L"com.vorn.mox.codecs.MTLDecoder",
                                       L"com.vorn.mox.codecs.MTLEncoder", L"com.vorn.mox.codecs.OBJDecoder",
                                       L"com.vorn.mox.codecs.OBJEncoder"};

// Looks for a log line that begins with four spaces, the id and one more space. The closing space
// keeps an id from being satisfied by a longer id that merely starts with it. EXPECT is used so
// that one run reports every missing id.
void expectRegistered(const testsupport::CapturingLogHandler& log) {
    for (const std::wstring& id : IDS)
        EXPECT_TRUE(loggedStart(log, L"    " + id + L" ")) << narrow(id);
}

TEST(CodecsPlugin, LoadsFromItsFolder) {
    testsupport::CapturingLogHandler log;
    Library library({L"" MOX_CODECS_DIR});
    ASSERT_NE(library.handle, nullptr);
    expectRegistered(log);
}

TEST(CodecsPlugin, LoadsFromItsFilePath) {
    testsupport::CapturingLogHandler log;
    // The list entry is the plug-in file itself here, not its folder; both forms must lead to the
    // same registrations.
    Library library({L"" MOX_CODECS_FILE});
    ASSERT_NE(library.handle, nullptr);
    expectRegistered(log);
}

// The defined dynamic symbols of the plug-in file, as readelf lists them.
// The four entry points, and the raster image classes hosts use through codecs/include/vask/.
TEST(CodecsPlugin, ExportsTheEntryPointsAndTheRasterImageClassesOnly) {
    if (!testsupport::haveProgram("readelf"))
        MOX_SKIP_WITHOUT_CHECKER("readelf not available");
    // The awk filter drops undefined, local and section symbols, then blanks the first seven
    // columns so that the name is left. Cutting out a single name column would not do: demangled
    // names contain spaces, as in "vtable for Image". Sorting makes the order fixed for the vector
    // comparison below.
    const auto result = testsupport::runCommand(
        "readelf --dyn-syms --wide -C " + testsupport::shellQuote(MOX_CODECS_FILE) +
        " | awk '$7 != \"UND\" && ($5 == \"GLOBAL\" || $5 == \"WEAK\") && $4 != \"SECTION\" "
        "{$1=$2=$3=$4=$5=$6=$7=\"\"; sub(/^ +/, \"\"); print}' | sort");
    ASSERT_EQ(result.exitCode, 0);
    std::istringstream lines(result.output);
    std::string line;
    std::vector<std::string> entryPoints;
    std::size_t imageMembers = 0;
    // After the class name only "::" or the end may follow, so "Image::x()" and "typeinfo for
    // CntZImage" match, while "ImageReader::x()" does not and would be counted as an unexpected
    // entry point.
    const std::regex imageClass("^((vtable|typeinfo|typeinfo name) for )?(Image|TImage<CntZ>|CntZImage)(::.*)?$");
    while (std::getline(lines, line)) {
        if (std::regex_match(line, imageClass))
            ++imageMembers;
        else
            entryPoints.push_back(line);
    }
    EXPECT_EQ(entryPoints, (std::vector<std::string>{"getVersionMajor", "getVersionMinor", "registerExtensionFactories",
                                                     "unregisterExtensionFactories"}));
    // A lower bound, unlike the exact list above, lets the image classes gain or lose a few
    // members but fails when their export is lost as a whole.
    EXPECT_GT(imageMembers, 40u);
}

TEST(CodecsPlugin, PicksTheOBJDecoderByExtension) {
    Library library({L"" MOX_CODECS_DIR});
    auto* manager = moxx::ExtensionManager::instance();
    // The extension matches whatever its case, but as a whole: "OBJ" is accepted and "objx", which
    // only begins with it, is refused with an exception.
    EXPECT_TRUE(manager->createDecoder(mox::CT_GEOMETRY, moxx::URI::create(L"file:/x/A.OBJ")));
    EXPECT_THROW(manager->createDecoder(mox::CT_GEOMETRY, moxx::URI::create(L"file:/x/a.objx")), std::invalid_argument);
}

// An OBJ asset with its material library, read from files through the loaded plug-ins.
TEST(CodecsPlugin, ReadsAnOBJAssetWithItsMaterials) {
    testsupport::TempDir dir;
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the library reads it.
    std::ofstream(dir.path() / "house.obj") << "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\ng walls\nusemtl brick\n"
                                               "f 1 2 3\n";
    std::ofstream(dir.path() / "lib.mtl") << "newmtl brick\nKd 0.5 0.25 0\n";
    Library library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR});
    std::wstring warnings;
    // The path is percent-encoded first, since a temporary folder's name may hold characters that
    // a URI cannot carry as they are.
    const auto uri = moxx::URIUtils::createFileURI(moxx::URIUtils::percentEncode((dir.path() / "house.obj").wstring()));
    const auto geometry = moxx::DataBackend::resolveGeometry(nullptr, uri->getWideString(), nullptr, &warnings);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(warnings, L"");
    ASSERT_EQ(geometry->getMeshes().size(), 1u);
    const auto& mesh = *geometry->getMeshes()[0];
    EXPECT_EQ(mesh.getName(), L"walls");
    ASSERT_EQ(mesh.getMaterials().size(), 1u);
    EXPECT_EQ(mesh.getMaterials()[0]->name(), L"brick");
    // 0.5, 0.25 and 0 have exact binary forms, so comparing for equality is sound here.
    EXPECT_EQ(mesh.getMaterials()[0]->diffuseColor(), (std::vector<double>{0.5, 0.25, 0}));
}

// A COLLADA asset read from its file through the loaded plug-ins, whose loader stays hidden in
// the plug-in.
TEST(CodecsPlugin, ReadsACOLLADAAsset) {
    Library library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR});
    std::wstring warnings;
    const std::filesystem::path file = std::filesystem::path(MOX_CODECS_TEST_DATA) / "collada" / "placed-instances.dae";
    const auto uri = moxx::URIUtils::createFileURI(moxx::URIUtils::percentEncode(file.wstring()));
    const auto geometry = moxx::DataBackend::resolveGeometry(nullptr, uri->getWideString(), nullptr, &warnings);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(warnings, L"");
    ASSERT_EQ(geometry->getMeshes().size(), 2u);
    EXPECT_EQ(geometry->getMeshes()[0]->getName(), L"Block");
    EXPECT_EQ(geometry->getMeshes()[0]->getMaterials().at(0)->name(), L"Red");
}

// The host's own GDAL drivers survive the plug-in's shutdown: the plug-in registered none.
TEST(CodecsPlugin, AHostsGDALDriversSurviveOurShutdown) {
    // The host registers its drivers before the plug-in is loaded, so the count taken here is the
    // baseline for the check after shutdown.
    GDALAllRegister();
    const int drivers = GDALGetDriverCount();
    ASSERT_GT(drivers, 0);
    {
        // The inner block ends the library's life before the drivers are counted again.
        Library library({L"" MOX_CODECS_DIR});
        ASSERT_NE(library.handle, nullptr);
    }
    EXPECT_EQ(GDALGetDriverCount(), drivers);
    EXPECT_NE(GDALGetDriverByName("GTiff"), nullptr);
}

} // namespace
