#pragma once

#include "attributes/AttributableUtils.h"
#include "mox/ResolveMap.h"
#include "moxx/URI.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

namespace resources {

// Copies every entry a package resolve map names out of its container into a file below the
// unpack directory and collects the new entries (key -> "file" URI of the copy) in a builder.
// Containers are read only through the extension manager's stream adaptors, so nested
// containers work. Every file lands below the unpack directory: a path that would leave it
// fails with moxx::StatusException 16. Resolve maps hold only texts, so only visitString works.
class ResolveMapUnpacker : public AttributableUtils::AttributeVisitor {
public:
    // The builder is owned by the unpacker; unpackDirectory must outlive it.
    ResolveMapUnpacker(const wchar_t* unpackDirectory, mox::ResolveMapBuilder* builder);
    ~ResolveMapUnpacker() override;
    ResolveMapUnpacker(const ResolveMapUnpacker&) = delete;
    ResolveMapUnpacker& operator=(const ResolveMapUnpacker&) = delete;

    // Extracts the value's URI (null values are ignored) and adds key -> copy to the builder.
    void visitString(const wchar_t* key, const wchar_t* value) override;
    // The "file" URI of the URI's copy; each URI text is copied once per unpacking.
    std::shared_ptr<moxx::URI> extract(const std::shared_ptr<moxx::URI>& uri);
    // The copy's path relative to the unpack directory; depth 0 for the URI of an entry.
    std::wstring relativePath(const std::shared_ptr<moxx::URI>& uri, int depth);
    // Copies the bytes the URI names to target, creating its folders. Fails with 17 without an
    // adaptor, 11 when the stream fails, 8 when target cannot be opened, 10 when a write fails.
    virtual void extractToFile(const std::shared_ptr<moxx::URI>& uri, const std::filesystem::path& target);

    mox::ResolveMapBuilder& getBuilder() { return *builder; }

    using UsedNames = std::unordered_map<std::wstring, std::uint32_t>;
    // base, then base_1, base_2, ... ("unnamed" for an empty base).
    static std::wstring uniqueName(UsedNames& usedNames, const std::wstring& base);

private:
    const wchar_t* unpackDirectory;
    mox::ResolveMapBuilder* builder;
    std::unordered_map<std::wstring, std::shared_ptr<moxx::URI>> extracted;
    UsedNames usedNames;
};

// A container inside a container becomes a folder: "data/inner.zip" -> "data/inner_zip",
// "data/inner" -> "data/inner_".
std::wstring nestedContainerName(const std::wstring& entry);
// The suffix between the file name's stem and extension: ("a/b.png", "_x") -> "a/b_x.png".
std::wstring insertSuffix(const std::wstring& path, const std::wstring& suffix);

// The package's resolve map from the resolve-map provider the extension manager finds for the
// URI, unpacked into unpackDirectory when one is given. 1 and no map when the provider makes
// none; the manager's failures are thrown.
mox::Status createResolveMapFromProvider(const std::shared_ptr<moxx::URI>& uri, const mox::ResolveMap** map,
                                         const wchar_t* unpackDirectory);
// Replaces the map in the holder by its unpacked copy (the old map is destroyed, also when the
// unpacking fails; the failure is thrown).
void unpackResolveMap(const mox::ResolveMap*& map, const wchar_t* unpackDirectory);

} // namespace resources
