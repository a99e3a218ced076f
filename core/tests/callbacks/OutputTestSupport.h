/*
 * Creates the memory and file outputs that the callback tests write to, reads back the bytes they
 * hold, and runs python3 or iconv to get independent bytes to compare with. Outputs are held by an
 * owning pointer that ends them through destroy. Failed checks here are EXPECTs, so a helper still
 * returns after one and the calling test goes on with whatever it got.
 */
#pragma once

#include "mox/Object.h"
#include "mox/OutputCallbacks.h"

#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace callbacks_test {

struct Destroy {
    void operator()(const mox::Object* object) const { object->destroy(); }
};
template <class T> using Owned = std::unique_ptr<T, Destroy>;

inline Owned<mox::MemoryOutputCallbacks> memoryOutput(mox::SimpleOutputCallbacks::StringEncoding encoding,
                                                      const wchar_t* errorLog = nullptr) {
    // Starts as an error, so the check below also fails if create leaves the status unset.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    Owned<mox::MemoryOutputCallbacks> out(mox::MemoryOutputCallbacks::create(encoding, errorLog, &status));
    EXPECT_EQ(status, mox::STATUS_OK);
    return out;
}

inline Owned<mox::FileOutputCallbacks> fileOutput(const std::filesystem::path& dir,
                                                  mox::SimpleOutputCallbacks::StringEncoding encoding,
                                                  const wchar_t* errorLog = nullptr) {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    Owned<mox::FileOutputCallbacks> out(
        mox::FileOutputCallbacks::create(dir.wstring().c_str(), encoding, errorLog, &status));
    EXPECT_EQ(status, mox::STATUS_OK);
    return out;
}

inline std::string blockBytes(const mox::MemoryOutputCallbacks& out, std::size_t index) {
    std::size_t size = 0;
    const std::uint8_t* data = out.getBlock(index, &size);
    // The explicit size keeps zero bytes, which UTF-16 text is full of. A null block and an empty
    // one both come back as an empty string.
    return data != nullptr ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

inline std::string fileBytes(const std::filesystem::path& path) {
    const auto bytes = testsupport::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs a python3 program that writes pieces of bytes, each as its length in decimal, a line
// feed and the bytes, and returns the pieces.
inline std::vector<std::string> pythonPieces(const std::string& program) {
    testsupport::TempDir dir;
    const auto script = dir.path() / "expected.py";
    testsupport::writeFileBytes(script, program.data(), program.size());
    const auto result = testsupport::runCommand("python3 " + testsupport::shellQuote(script.string()));
    EXPECT_EQ(result.exitCode, 0) << program;
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < result.output.size()) {
        const std::size_t end = result.output.find('\n', at);
        if (end == std::string::npos)
            break;
        // The length prefix lets a piece contain line feeds itself. For "3\nabc2\nhi", the first
        // pass has end 1 and length 3, takes "abc" and moves to 5; the second has end 6, takes
        // "hi" and stops at 9, the size.
        const std::size_t length = std::stoul(result.output.substr(at, end - at));
        pieces.push_back(result.output.substr(end + 1, length));
        at = end + 1 + length;
    }
    return pieces;
}

// What iconv makes of bytes in the given encoding, as UTF-8.
inline std::string iconvToUTF8(const std::string& bytes, const std::string& from) {
    testsupport::TempDir dir;
    const auto input = dir.path() / "input";
    testsupport::writeFileBytes(input, bytes.data(), bytes.size());
    const auto result =
        testsupport::runCommand("iconv -f " + from + " -t UTF-8 " + testsupport::shellQuote(input.string()));
    EXPECT_EQ(result.exitCode, 0);
    return result.output;
}

} // namespace callbacks_test
