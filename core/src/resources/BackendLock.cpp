/*
 * Serialises work per backend group with one process-wide mutex each, and keeps a per-thread bit
 * mask of held groups to detect re-entry before it could block.
 */
#include "resources/BackendLock.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"

namespace resources {

namespace {

std::mutex& groupMutex(BackendGroup group) {
    static std::mutex mutexes[4];
    return mutexes[static_cast<unsigned>(group)];
}

thread_local unsigned heldGroups = 0;

unsigned bit(BackendGroup group) {
    return 1u << static_cast<unsigned>(group);
}

} // namespace

BackendLock::BackendLock(BackendGroup group, const std::wstring& uri) : group(group) {
    if ((heldGroups & bit(group)) != 0) {
        moxx::LogError("Resolving '%ls' from within a resolve of the same kind on one thread is not possible.") % uri;
        throw moxx::StatusException(mox::STATUS_UNABLE_TO_RESOLVE);
    }
    // The bit is set only once the mutex is held, so a failed lock leaves no stale mark.
    lock = std::unique_lock<std::mutex>(groupMutex(group));
    heldGroups |= bit(group);
}

BackendLock::~BackendLock() {
    // Runs before the member lock releases the mutex.
    heldGroups &= ~bit(group);
}

} // namespace resources
