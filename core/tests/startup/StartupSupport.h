#pragma once

// Helpers for tests that start the library and load the fixture extension libraries. Every test
// case runs in its own process, so each may start (and stop) the library once.

#include "mox/Init.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/StartedLibrary.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace startup {

// The built fixture library of a variant ("valid", "minor3", ...).
inline std::filesystem::path fixturePlugin(const std::string& variant) {
    return std::filesystem::path(MOX_TEST_PLUGIN_DIR) / ("mox_fixture_" + variant + ".so");
}

// Copies a fixture library to target, creating its folders.
inline std::filesystem::path placePlugin(const std::string& variant, const std::filesystem::path& target) {
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(fixturePlugin(variant), target);
    return target;
}

// Owns a started library and shuts it down when it goes.
struct Library : testsupport::StartedLibrary {
    explicit Library(const std::vector<std::filesystem::path>& paths, mox::LogLevel level = mox::LOG_DEBUG)
        : StartedLibrary(wide(paths), level) {}

private:
    static std::vector<std::wstring> wide(const std::vector<std::filesystem::path>& paths) {
        std::vector<std::wstring> texts;
        for (const auto& p : paths)
            texts.push_back(p.wstring());
        return texts;
    }
};

inline std::size_t countMessages(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    const auto messages = log.messages();
    return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), text));
}

inline bool hasEntry(const testsupport::CapturingLogHandler& log, mox::LogLevel level, const std::wstring& text) {
    for (const auto& entry : log.entries())
        if (entry.level == level && entry.message == text)
            return true;
    return false;
}

// The position of the first message equal to text, or the message count.
inline std::size_t positionOf(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    const auto messages = log.messages();
    return static_cast<std::size_t>(std::find(messages.begin(), messages.end(), text) - messages.begin());
}

inline std::wstring encoderIdOf(const std::wstring& variant) {
    return L"com.vorn.mox.test." + variant + L".FixtureEncoder";
}

inline std::wstring decoderIdOf(const std::wstring& variant) {
    return L"com.vorn.mox.test." + variant + L".FixtureDecoder";
}

} // namespace startup
