#pragma once

// Texture fixtures made by outside tools (gdal_translate, gdal_create, Pillow) and the pixels
// that GDAL's Python binding or Pillow reads from them (codecs/tests/data/texture_fixtures.py).

#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace codecstest {

class TextureFixtures {
public:
    TextureFixtures() { EXPECT_EQ(run("make " + testsupport::shellQuote(dir.path().string())), 0); }

    std::filesystem::path path(const std::string& name) const { return dir.path() / name; }

    std::string bytes(const std::string& name) const {
        const auto data = testsupport::readFileBytes(path(name));
        return std::string(data.begin(), data.end());
    }

    // ReadAsArray of GDAL's Python binding, channels interleaved, top row first.
    std::string gdalPixels(const std::string& name) const { return dump("pixels", name); }
    // Pillow's RGBA conversion.
    std::string pillowRGBA(const std::string& name) const { return dump("rgba", name); }

    // The printed answer of one of the script's questions about a file.
    static std::string ask(const char* mode, const std::filesystem::path& file) {
        return python(std::string(mode) + " " + testsupport::shellQuote(file.string())).output;
    }
    // The script's conversion of one file into another, with what it prints.
    static std::string convert(const char* mode, const std::filesystem::path& in, const std::filesystem::path& out) {
        return python(std::string(mode) + " " + testsupport::shellQuote(in.string()) + " " +
                      testsupport::shellQuote(out.string()))
            .output;
    }
    // Any file's pixels as ReadAsArray gives them.
    static std::string pixelsOf(const std::filesystem::path& file) {
        const auto out = file.string() + ".pixels.bin";
        python("pixels " + testsupport::shellQuote(file.string()) + " " + testsupport::shellQuote(out));
        const auto data = testsupport::readFileBytes(out);
        return std::string(data.begin(), data.end());
    }

private:
    static testsupport::CommandResult python(const std::string& arguments) {
        auto result = testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                              testsupport::shellQuote(MOX_CODECS_TEST_DATA "/texture_fixtures.py") +
                                              " " + arguments);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result;
    }
    static int run(const std::string& arguments) { return python(arguments).exitCode; }

    std::string dump(const char* mode, const std::string& name) const {
        const auto out = dir.path() / (name + "." + mode + ".bin");
        run(std::string(mode) + " " + testsupport::shellQuote(path(name).string()) + " " +
            testsupport::shellQuote(out.string()));
        const auto data = testsupport::readFileBytes(out);
        return std::string(data.begin(), data.end());
    }

    testsupport::TempDir dir;
};

// The rows of a pixel block in reverse order.
inline std::string reversedRows(const std::string& pixels, std::size_t rowBytes) {
    std::string out;
    for (std::size_t row = pixels.size() / rowBytes; row-- > 0;)
        out += pixels.substr(row * rowBytes, rowBytes);
    return out;
}

} // namespace codecstest
