#include "util/common/StaticInitGuard.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace util {

namespace {

// Words this thread is building right now, so a re-entrant call does not wait for itself.
thread_local std::vector<const std::atomic<std::int32_t>*> wordsInProgress;

bool isBuildingHere(const std::atomic<std::int32_t>* word) {
    return std::find(wordsInProgress.begin(), wordsInProgress.end(), word) != wordsInProgress.end();
}

} // namespace

StaticInitGuard::StaticInitGuard(std::atomic<std::int32_t>* word) : word(word) {
    // Built objects are asked for on every thread all the time: a plain load keeps the word's
    // cache line shared, where the read-modify-write would pull it from core to core.
    oldValue = word->load(std::memory_order_acquire);
    if (oldValue == BUILT)
        return;
    oldValue = word->fetch_or(1, std::memory_order_acq_rel);
    if (oldValue == NOT_BUILT) {
        builder = std::this_thread::get_id();
        wordsInProgress.push_back(word);
    } else if (oldValue != BUILT) {
        if (isBuildingHere(word)) {
            reentrant = true;
            return;
        }
        using Clock = std::chrono::steady_clock;
        while (word->load(std::memory_order_acquire) != BUILT)
            std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(5));
    }
}

StaticInitGuard::~StaticInitGuard() {
    if (oldValue == BUILT || reentrant)
        return;
    if (oldValue == NOT_BUILT) {
        auto it = std::find(wordsInProgress.begin(), wordsInProgress.end(), word);
        if (it != wordsInProgress.end())
            wordsInProgress.erase(it);
    }
    word->exchange(BUILT, std::memory_order_acq_rel);
}

} // namespace util
