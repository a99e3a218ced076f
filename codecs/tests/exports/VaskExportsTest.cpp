// The raster image classes as a host uses them: through the public header, from the plug-in
// file this program links (it links no other copy of the classes).
#include "testsupport/Command.h"
#include "vask/CntZImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Two independent tests look at one plug-in file from both sides. The first sends a one-pixel
// image through copy construction and assignment before it is sized and written, so the bytes it
// checks come from a copy of a copy. The second lists the file's dynamic symbols and searches the
// text for names that must appear and names that must not.
TEST(VaskExports, ThePluginsImageWritesTheOnePixelBlob) {
    CntZImage image;
    ASSERT_TRUE(image.resize(1, 1));
    image.setPixel(0, 0, CntZ{1, 5.0f});
    const CntZImage copy(image);
    CntZImage assigned;
    assigned = copy;
    ASSERT_EQ(assigned.computeNumBytesNeededToWrite(0.5, false), 68u);
    // The buffer exceeds the 68-byte blob by the margin the class asks for; the cursor check below
    // shows that this margin is not counted as output.
    std::vector<unsigned char> blob(68 + CntZImage::numExtraBytesToAllocate(), 0);
    unsigned char* cursor = blob.data();
    ASSERT_TRUE(assigned.write(&cursor, 0.5, true, false));
    EXPECT_EQ(cursor - blob.data(), 68);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 10), assigned.getTypeString());
    EXPECT_EQ(blob[66], 0x83);
    EXPECT_EQ(blob[67], 0x05);
    float z = 0;
    // The float occupies bytes 62 to 65, just before the two bytes checked above. Offset 62 is no
    // multiple of four, so the value is copied out instead of being read through a float pointer.
    std::memcpy(&z, blob.data() + 62, 4);
    EXPECT_EQ(z, 5.0f);
}

TEST(VaskExports, ThePluginExportsTheImageClassesAndNothingOfTheWriter) {
    // With -C the names come out demangled, so the lists below must match that spelling down to
    // spaces and const.
    const auto result = testsupport::runCommand("nm -DC --defined-only " + testsupport::shellQuote(MOX_CODECS_FILE));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (const char* symbol :
         {"Image::operator==(Image const&) const", "Image::getWidth() const", "Image::isCntZImage() const",
          "Image::isInside(int, int) const", "TImage<CntZ>::resize(int, int)",
          "TImage<CntZ>::read(std::basic_ifstream<char, std::char_traits<char> >&)",
          "TImage<CntZ>::addFrame(int, int, int, int, CntZ const&, TImage<CntZ>&) const",
          "CntZImage::CntZImage(CntZImage const&)", "CntZImage::computeNumBytesNeededToWrite(double, bool)",
          "CntZImage::numExtraBytesToAllocate()", "vtable for CntZImage", "typeinfo for TImage<CntZ>",
          "registerExtensionFactories"})
        EXPECT_NE(result.output.find(symbol), std::string::npos) << symbol;
    // These are substring searches: one symbol that merely contains such a name, even as a
    // parameter type, fails the test.
    for (const char* hidden : {"CntZImage::Writer", "BitStuffer", "VaskNS", "computeVask2BlobSize", "RLE::"})
        EXPECT_EQ(result.output.find(hidden), std::string::npos) << hidden;
}

} // namespace
