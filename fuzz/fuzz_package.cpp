// Rule packages and zip archives: the input is a package in memory, opened by
// mox::createResolveMap as a host opens one, every entry then read through its map entry; every
// other run unpacks the package into a private folder instead.
#include "FuzzSupport.h"

#include "mox/ResolveMap.h"
#include "mox/Resources.h"
#include "moxx/DataBackend.h"
#include "moxx/ResolveMap.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A private folder below the system's temporary folder, removed at exit (never destroyed, so
// the exit handler can still name it).
const std::string& unpackFolder() {
    static const std::string* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "mox_fuzz_package_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] { std::filesystem::remove_all(unpackFolder()); });
        return made;
    }();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::startLibrary();
    static unsigned runs = 0;
    const bool unpack = (++runs % 2) == 0;
    const std::wstring uri = fuzz::memoryURI(data, size, L".lmp");
    const std::wstring folder = unpack ? std::filesystem::path(unpackFolder()).wstring() : std::wstring();
    mox::Status status = mox::STATUS_OK;
    const fuzz::Owned<const mox::ResolveMap> map(
        mox::createResolveMap(uri.c_str(), unpack ? folder.c_str() : nullptr, &status));
    if (map) {
        std::size_t count = 0;
        const wchar_t* const* keys = map->getKeys(&count);
        const auto* extension = dynamic_cast<const moxx::ResolveMap*>(map.get());
        for (std::size_t i = 0; extension != nullptr && i < count && i < 16; ++i) {
            try {
                moxx::DataBackend::resolveBinaryData(nullptr, keys[i], extension, nullptr);
            } catch (...) {
                // A damaged entry is refused by an exception: what matters is that reading is safe.
            }
        }
    }
    if (unpack)
        for (const auto& entry : std::filesystem::directory_iterator(unpackFolder()))
            std::filesystem::remove_all(entry.path());
    return 0;
}
