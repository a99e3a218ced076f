#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace util {

// Guards a process-wide object built on first use. Construct before the function-local static
// is built and let it end after: the first thread builds, others poll until the word says built.
// A thread that asks again while it is itself building does not wait for itself.
//
//   static std::atomic<std::int32_t> word{0};
//   util::StaticInitGuard guard(&word);
//   static const Table table = buildTable();
class StaticInitGuard {
public:
    static constexpr std::int32_t NOT_BUILT = 0;
    static constexpr std::int32_t BUILDING = 1;
    static constexpr std::int32_t BUILT = 3;

    explicit StaticInitGuard(std::atomic<std::int32_t>* word);
    ~StaticInitGuard();

    StaticInitGuard(const StaticInitGuard&) = delete;
    StaticInitGuard& operator=(const StaticInitGuard&) = delete;

private:
    std::atomic<std::int32_t>* word;
    std::int32_t oldValue;
    bool reentrant = false;
    std::thread::id builder;
};

} // namespace util
