/*
 * Checks the writer that opens a texture file through output callbacks, lends out its handle and
 * closes it when destroyed. Real files in a temporary directory show what the existingFiles option
 * does to old content, and a RecordingOutput with preset statuses shows the calls made and how
 * failures are treated. Opening may throw, closing may only log. The last test covers the separate
 * mapping from MIME type to file extension.
 */
#include "RecordingOutput.h"
#include "UnitSupport.h"

#include "common/TextureFileExtension.h"
#include "common/TextureFileWriter.h"
#include "mox/OutputCallbacks.h"
#include "moxx/StatusException.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

using namespace codecstest;
namespace fs = std::filesystem;

const std::wstring ENCODER = L"com.vorn.mox.codecs.PNGEncoder";

// A null value leaves the key out and gives an empty map.
MapPtr existingFiles(const wchar_t* value) {
    BuilderPtr builder(mox::AttributeMapBuilder::create());
    if (value != nullptr)
        builder->setString(L"existingFiles", value);
    return MapPtr(builder->createAttributeMap());
}

// Reads the bytes without newline translation. A file that cannot be opened reads as an empty
// string, which matches none of the expected contents.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes through the writer into real files, as the texture encoders do.
TEST(TextureFileWriter, ExistingFilesDecidesBetweenReplacingAndSkipping) {
    Library library;
    struct Case {
        const wchar_t* option; // null: no options at all
        bool fileExists;
        bool opens;
        const char* contentAfter;
        std::size_t warnings;
    };
    // Only SKIP together with an existing file keeps the writer shut and the old bytes in place.
    // An unknown value such as "bogus" acts like OVERWRITE, as do missing options.
    const Case cases[] = {
        {L"SKIP", true, false, "old", 1}, {L"SKIP", false, true, "new", 0},   {L"OVERWRITE", true, true, "new", 0},
        {nullptr, true, true, "new", 0},  {L"bogus", true, true, "new", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option != nullptr ? fs::path(c.option).string() : "no options");
        testsupport::TempDir dir;
        const fs::path file = dir.path() / "brick.png";
        if (c.fileExists)
            std::ofstream(file, std::ios::binary) << "old";
        mox::FileOutputCallbacks* files =
            mox::FileOutputCallbacks::create(dir.path().wstring().c_str(), mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
        ASSERT_NE(files, nullptr);
        // Installed before the writer, which logs while it is constructed, and anew for each case,
        // so the count covers one case alone.
        testsupport::CapturingLogHandler log({mox::LOG_WARNING});
        {
            // The block ends the writer, and with it the open file, before the callbacks are
            // destroyed and the content is read. The options are declared first so that they
            // outlive the writer.
            const MapPtr options = existingFiles(c.option);
            TextureFileWriter writer(files, ENCODER, L"brick.png", c.option != nullptr ? options.get() : nullptr);
            EXPECT_EQ(writer.isOpen(), c.opens);
            if (writer.isOpen()) {
                const std::string bytes = "new";
                EXPECT_EQ(writer.getCallbacks().write(writer.getHandle(),
                                                      reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                          mox::STATUS_OK);
            } else {
                // A skipped file has no handle, so callers must ask isOpen() first.
                EXPECT_THROW(writer.getHandle(), std::runtime_error);
            }
        }
        files->destroy();
        EXPECT_EQ(contents(file), c.contentAfter);
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), c.warnings);
        if (c.warnings == 1) {
            EXPECT_EQ(messages[0],
                      L"Texture brick.png already exists and open mode is set to IF_NOT_EXISTING, refusing to overwrite.");
        }
    }
}

TEST(TextureFileWriter, OpensAsTextureAndClosesOnceEvenWhenUnwinding) {
    Library library;
    RecordingOutput output;
    try {
        TextureFileWriter writer(&output, ENCODER, L"a.png", nullptr);
        EXPECT_EQ(writer.getHandle(), 42u);
        // Leaves the block with the file still open, so the close recorded below can come only
        // from the writer's destructor during unwinding.
        throw std::logic_error("encoder failed");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(output.calls, (std::vector<std::wstring>{L"open a.png 0", L"close"}));

    TextureFileWriter early(&output, ENCODER, L"b.png", nullptr);
    early.close();
    early.close();
    // The count runs over both writers: one close from the unwinding above and one from here,
    // since the second close() does nothing.
    EXPECT_EQ(output.closes, 2u);
}

TEST(TextureFileWriter, FailuresAreLoggedAndOnlyOpenFailuresThrow) {
    Library library;
    RecordingOutput output;
    output.openStatus = mox::STATUS_COULD_NOT_OPEN_FILE;
    testsupport::CapturingLogHandler log({mox::LOG_ERROR});
    try {
        // SKIP excuses only a file that already exists; any other open status still throws.
        TextureFileWriter writer(&output, ENCODER, L"a.png", existingFiles(L"SKIP").get());
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_COULD_NOT_OPEN_FILE);
    }
    // An existing file without skip mode is an ordinary failure.
    output.openStatus = mox::STATUS_FILE_ALREADY_EXISTS;
    try {
        TextureFileWriter writer(&output, ENCODER, L"b.png", nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_FILE_ALREADY_EXISTS);
    }
    output.openStatus = mox::STATUS_OK;
    output.closeStatus = mox::STATUS_COULD_NOT_CLOSE_FILE;
    // The temporary is opened and destroyed within this statement, so the failing close happens in
    // its destructor. It must not throw there, because an exception leaving a destructor would
    // normally end the program.
    EXPECT_NO_THROW(TextureFileWriter(&output, ENCODER, L"c.png", nullptr));
    EXPECT_EQ(log.messages(),
              (std::vector<std::wstring>{
                  L"Could not open texture file for writing at a.png; got error status: Could not open file.",
                  L"Could not open texture file for writing at b.png; got error status: File already exists.",
                  L"Could not close entity with handle 42; got error status: Could not close file."}));

    // The writer accepts the general callback type and finds out by itself whether the object can
    // write files, so a wrong object shows up as a status at run time, not when compiling.
    testsupport::AcceptingCallbacks<mox::Callbacks> notOutput;
    try {
        TextureFileWriter writer(&notOutput, ENCODER, L"d.png", nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

TEST(TextureFileExtension, MapsTheFourImageTypesExactly) {
    // The match is exact: other capitals, a trailing blank, an empty type and an unlisted one all
    // give ".unknown" instead of an error.
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"image/png", ".png"},      {L"image/jpeg", ".jpg"},  {L"image/tiff", ".tif"}, {L"image/vnd-ms.dds", ".dds"},
        {L"image/JPEG", ".unknown"}, {L"image/bmp", ".unknown"}, {L"", ".unknown"},      {L"image/png ", ".unknown"},
    };
    for (const auto& [mime, extension] : cases)
        EXPECT_EQ(common::textureFileExtension(mime), extension) << fs::path(mime).string();
}

} // namespace
