#pragma once

#include "mox/Init.h"
#include "mox/ResolveMap.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/StartedLibrary.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace adaptorstest {

// Starts the shipped core with the plug-in named by a folder or file path; every test case runs
// in its own process, so each starts the library once.
struct Library : testsupport::StartedLibrary {
    explicit Library(const std::filesystem::path& pluginPath = MOX_ADAPTORS_DIR, mox::LogLevel level = mox::LOG_INFO)
        : StartedLibrary({pluginPath.wstring()}, level) {}
};

// The "file" URI of a local path.
inline std::wstring fileURI(const std::filesystem::path& path) {
    return moxx::URIUtils::createFileURI(moxx::URIUtils::percentEncode(path.wstring()))->getWideString();
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    testsupport::writeFileBytes(path, text.data(), text.size());
}

inline bool logged(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

inline bool loggedStart(const testsupport::CapturingLogHandler& log, const std::wstring& start) {
    for (const auto& m : log.messages())
        if (m.rfind(start, 0) == 0)
            return true;
    return false;
}

struct DestroyMap {
    void operator()(const mox::ResolveMap* m) const {
        if (m != nullptr)
            m->destroy();
    }
};
using MapPtr = std::unique_ptr<const mox::ResolveMap, DestroyMap>;

inline std::vector<std::wstring> keysOf(const mox::ResolveMap& map) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    std::vector<std::wstring> out(keys, keys + count);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace adaptorstest
