#pragma once

#include "mox/Init.h"
#include "mox/Log.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <string>
#include <vector>

namespace testsupport {

// Owns a started library (`mox::init` with the given plug-in paths) and shuts it down when it
// goes or on shutdown(). A library that was shut down does not start again in the same process,
// so a test program that starts it per test relies on ctest running every test in its own
// process; one that holds a single library for all its tests, shut down after the last, also
// runs whole in one process.
class StartedLibrary {
public:
    explicit StartedLibrary(const std::vector<std::wstring>& pluginPaths = {}, mox::LogLevel level = mox::LOG_WARNING) {
        std::vector<const wchar_t*> raw;
        for (const std::wstring& path : pluginPaths)
            raw.push_back(path.c_str());
        handle = mox::init(raw.empty() ? nullptr : raw.data(), raw.size(), level, &status);
    }
    ~StartedLibrary() { shutdown(); }
    StartedLibrary(const StartedLibrary&) = delete;
    StartedLibrary& operator=(const StartedLibrary&) = delete;

    void shutdown() {
        if (handle != nullptr)
            handle->destroy();
        handle = nullptr;
    }

    const mox::Object* handle = nullptr;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
};

} // namespace testsupport
