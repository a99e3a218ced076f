#pragma once

#include "mox/API.h"

namespace mox {

// Describes the core library; one process-wide record from getVersion().
struct MOX_CORE_API Version {
    int versionMajor;
    int versionMinor;
    int versionBuild;

    const char* name;
    const char* fullName;
    const char* versionText;
    const char* buildConfig;
    const char* buildOS;
    const char* buildArch;
    const char* buildToolchain;
    const char* buildDate;

    const wchar_t* nameWide;
    const wchar_t* fullNameWide;
    const wchar_t* versionTextWide;
    const wchar_t* buildConfigWide;
    const wchar_t* buildOSWide;
    const wchar_t* buildArchWide;
    const wchar_t* buildToolchainWide;
    const wchar_t* buildDateWide;

    int lumoVersionMajor;
    int lumoVersionMinor;
    char* lumoVersion;
    wchar_t* lumoVersionWide;

    int lumocVersionMajor;
    int lumocVersionMinor;
    const char* lumocVersion;
    wchar_t* lumocVersionWide;

    Version();
    ~Version();
    Version(const Version&) = delete;
    // Copies every field; owned texts are duplicated so each record frees only its own.
    Version& operator=(const Version& other);
};

// The process-wide version record; valid until the process ends.
MOX_CORE_API const Version* getVersion();

} // namespace mox
