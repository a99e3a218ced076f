/*
 * Builds the one version record of the runtime and hands out a pointer to it. getVersion runs fill
 * once on a static Version, which mixes pointers to literals and build data with a few strings
 * made on the heap. The destructor and the assignment operator depend on that split: they free or
 * duplicate the heap strings and leave or share every other pointer.
 */
#include "mox/Version.h"

#include "api/BuildInfo.h"
#include "mox/StringUtils.h"
#include "util/common/StaticInitGuard.h"

#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>

namespace mox {

namespace {

// The texts in fill spell out 2.4.7411 by hand, so a change to these three numbers must be made
// there too.
constexpr int VERSION_MAJOR = 2;
constexpr int VERSION_MINOR = 4;
constexpr int VERSION_BUILD = 7411;
constexpr int LUMO_VERSION_MAJOR = 2021;
constexpr int LUMO_VERSION_MINOR = 0;
constexpr int LUMOC_VERSION_MAJOR = 1;
constexpr int LUMOC_VERSION_MINOR = 16;
// Begins with the same 1 and 16 as the two constants above; nothing derives one from the other.
constexpr const char* LUMOC_VERSION = "1.16.14.qualifier";

// The result comes from new[], so its owner must release it with delete[]. Null stays null, which
// lets the assignment operator copy a Version that was never filled.
char* duplicate(const char* s) {
    if (s == nullptr)
        return nullptr;
    char* out = new char[std::strlen(s) + 1];
    std::strcpy(out, s);
    return out;
}

wchar_t* duplicate(const wchar_t* s) {
    if (s == nullptr)
        return nullptr;
    wchar_t* out = new wchar_t[std::wcslen(s) + 1];
    std::wcscpy(out, s);
    return out;
}

// Converts with the public conversion into a wide array of exactly size characters.
wchar_t* wideCopy(const char* s, std::size_t size) {
    // size counts the terminator as well: "2021.0" has 6 characters and gets 7 wide ones. One wide
    // character per byte is enough because the texts passed in are ASCII.
    auto* out = new wchar_t[size];
    std::size_t capacity = size;
    StringUtils::toUTF16FromUTF8(s, out, &capacity);
    return out;
}

// Expects a freshly constructed Version: the heap pointers are overwritten without being freed, so
// a second call on the same object would leak them.
void fill(Version& v) {
    v.versionMajor = VERSION_MAJOR;
    v.versionMinor = VERSION_MINOR;
    v.versionBuild = VERSION_BUILD;
    v.name = "Terranix Mox Runtime";
    v.fullName = "Terranix Mox Runtime 2.4.7411";
    v.versionText = "2.4.7411";
    v.buildConfig = buildinfo::config;
    v.buildOS = buildinfo::os;
    v.buildArch = buildinfo::arch;
    v.buildToolchain = buildinfo::toolchain;
    v.buildDate = buildinfo::date;
    v.nameWide = L"Terranix Mox Runtime";
    v.fullNameWide = L"Terranix Mox Runtime 2.4.7411";
    v.versionTextWide = L"2.4.7411";
    v.buildConfigWide = buildinfo::configWide;
    v.buildOSWide = buildinfo::osWide;
    v.buildArchWide = buildinfo::archWide;
    v.buildToolchainWide = buildinfo::toolchainWide;
    v.buildDateWide = buildinfo::dateWide;

    v.lumoVersionMajor = LUMO_VERSION_MAJOR;
    v.lumoVersionMinor = LUMO_VERSION_MINOR;
    std::ostringstream lumo;
    lumo << v.lumoVersionMajor << "." << v.lumoVersionMinor;
    const std::string lumoText = lumo.str();
    // Copied to the heap because lumoText ends with this function.
    v.lumoVersion = duplicate(lumoText.c_str());
    v.lumoVersionWide = wideCopy(v.lumoVersion, lumoText.size() + 1);

    v.lumocVersionMajor = LUMOC_VERSION_MAJOR;
    v.lumocVersionMinor = LUMOC_VERSION_MINOR;
    v.lumocVersion = LUMOC_VERSION;
    v.lumocVersionWide = wideCopy(v.lumocVersion, std::strlen(LUMOC_VERSION) + 1);
}

} // namespace

Version::Version()
    : versionMajor(0), versionMinor(0), versionBuild(0), name(nullptr), fullName(nullptr), versionText(nullptr),
      buildConfig(nullptr), buildOS(nullptr), buildArch(nullptr), buildToolchain(nullptr), buildDate(nullptr),
      nameWide(nullptr), fullNameWide(nullptr), versionTextWide(nullptr), buildConfigWide(nullptr),
      buildOSWide(nullptr), buildArchWide(nullptr), buildToolchainWide(nullptr), buildDateWide(nullptr),
      lumoVersionMajor(0), lumoVersionMinor(0), lumoVersion(nullptr), lumoVersionWide(nullptr), lumocVersionMajor(0),
      lumocVersionMinor(0), lumocVersion(nullptr), lumocVersionWide(nullptr) {}

// Frees just the strings that fill allocates. lumocVersion points to a literal and must not be
// deleted, although its wide twin is. On an unfilled record the pointers are null and delete[]
// does nothing.
Version::~Version() {
    delete[] lumoVersion;
    delete[] lumoVersionWide;
    delete[] lumocVersionWide;
}

Version& Version::operator=(const Version& other) {
    if (this == &other)
        return *this;
    // All copies are made before anything is freed, so if new throws here, this object still holds
    // its old, valid strings.
    char* newLumo = duplicate(other.lumoVersion);
    wchar_t* newLumoWide = duplicate(other.lumoVersionWide);
    wchar_t* newLumocWide = duplicate(other.lumocVersionWide);
    delete[] lumoVersion;
    delete[] lumoVersionWide;
    delete[] lumocVersionWide;
    versionMajor = other.versionMajor;
    versionMinor = other.versionMinor;
    versionBuild = other.versionBuild;
    name = other.name;
    fullName = other.fullName;
    versionText = other.versionText;
    buildConfig = other.buildConfig;
    buildOS = other.buildOS;
    buildArch = other.buildArch;
    buildToolchain = other.buildToolchain;
    buildDate = other.buildDate;
    nameWide = other.nameWide;
    fullNameWide = other.fullNameWide;
    versionTextWide = other.versionTextWide;
    buildConfigWide = other.buildConfigWide;
    buildOSWide = other.buildOSWide;
    buildArchWide = other.buildArchWide;
    buildToolchainWide = other.buildToolchainWide;
    buildDateWide = other.buildDateWide;
    lumoVersionMajor = other.lumoVersionMajor;
    lumoVersionMinor = other.lumoVersionMinor;
    lumoVersion = newLumo;
    lumoVersionWide = newLumoWide;
    lumocVersionMajor = other.lumocVersionMajor;
    lumocVersionMinor = other.lumocVersionMinor;
    // Shared, not duplicated, because it is a literal that no Version owns.
    lumocVersion = other.lumocVersion;
    lumocVersionWide = newLumocWide;
    return *this;
}

const Version* getVersion() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    // The lambda runs on the first call only, and v is static, so its address stays valid after
    // the lambda returns. Every caller gets this same pointer and must not delete it.
    static const Version* const record = [] {
        static Version v;
        fill(v);
        return &v;
    }();
    return record;
}

} // namespace mox
