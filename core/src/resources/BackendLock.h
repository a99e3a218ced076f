#pragma once

#include <mutex>
#include <string>

namespace resources {

// The data backend's mutex groups: misses of one group are decoded one at a time.
enum class BackendGroup : unsigned {
    LBC = 0,
    GEOMETRY = 1,
    TEXTURE = 2,
    DATA = 3, // raw bytes, texts and tables
};

// Holds the group's mutex for its lifetime. The mutexes are not recursive: a thread that already
// holds the group (a decoder resolving content of its own kind) gets moxx::StatusException 21
// and an error line instead of a deadlock.
class BackendLock {
public:
    BackendLock(BackendGroup group, const std::wstring& uri);
    ~BackendLock();
    BackendLock(const BackendLock&) = delete;
    BackendLock& operator=(const BackendLock&) = delete;

private:
    BackendGroup group;
    std::unique_lock<std::mutex> lock;
};

} // namespace resources
