#pragma once

#include "mox/API.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace moxx {

// The file extensions an encoder writes or a decoder reads, each with its leading ".".
class MOX_CORE_API FileExtensions {
public:
    FileExtensions();
    // One extension; std::invalid_argument "file extension must begin with a '.'" unless it
    // starts with ".".
    explicit FileExtensions(const std::wstring& extension);
    // Taken as they are.
    explicit FileExtensions(const std::vector<std::wstring>& extensions);
    FileExtensions(const FileExtensions& other);
    FileExtensions& operator=(const FileExtensions& other);
    ~FileExtensions();

    // Every extension followed by ";" (".gltf;.glb;"), empty for no extensions. Joined on first
    // use and kept; safe to ask from several threads at once.
    const std::wstring& toString() const;
    // Exact, case-sensitive comparison.
    bool contains(const std::wstring& extension) const;
    // std::range_error "extension list index is out of range" past the end.
    const std::wstring& item(std::size_t index) const;
    const std::vector<std::wstring>& items() const;

private:
    std::vector<std::wstring> extensions;
    mutable std::atomic<std::wstring*> joined{nullptr};
};

} // namespace moxx
