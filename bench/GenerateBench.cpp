#include "generate/ThreadedExecutor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace {

class ScratchCache final : public util::ThreadedExecutor::ThreadCache {
public:
    double sink = 0.0;
};

// A small fixed amount of arithmetic, standing in for a short rule run.
class SpinCommand final : public util::ThreadedExecutor::Command {
public:
    explicit SpinCommand(int work) : work(work) {}
    bool execute() override {
        double x = 1.0;
        for (int i = 0; i < work; ++i)
            x = std::sqrt(x + i);
        static_cast<ScratchCache*>(threadCache)->sink += x;
        return true;
    }
    int work;
};

// The driver protocol over 20 x workers + 1 commands: hand out idle commands while work is left,
// collect, repeat. Items per second are commands per second.
void BM_ExecutorDriverCycles(benchmark::State& state) {
    const auto workers = static_cast<std::size_t>(state.range(0));
    const int work = static_cast<int>(state.range(1));
    const std::size_t total = 20000;
    util::ThreadedExecutor executor(workers);
    std::vector<std::unique_ptr<ScratchCache>> caches;
    std::vector<util::ThreadedExecutor::ThreadCache*> cachePointers;
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        caches.push_back(std::make_unique<ScratchCache>());
        cachePointers.push_back(caches.back().get());
    }
    std::vector<std::unique_ptr<SpinCommand>> owned;
    for (std::size_t i = 0; i < 20 * workers + 1; ++i)
        owned.push_back(std::make_unique<SpinCommand>(work));
    for (auto _ : state) {
        std::deque<util::ThreadedExecutor::Command*> idle;
        for (auto& c : owned)
            idle.push_back(c.get());
        std::size_t left = total;
        std::vector<util::ThreadedExecutor::Command*> batch;
        while (true) {
            batch.clear();
            while (left > 0 && !idle.empty()) {
                batch.push_back(idle.front());
                idle.pop_front();
                --left;
            }
            if (batch.empty() && idle.size() == owned.size())
                break;
            executor.execute(batch, cachePointers);
            idle.insert(idle.end(), batch.begin(), batch.end());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

} // namespace

BENCHMARK(BM_ExecutorDriverCycles)
    ->ArgsProduct({{0, 1, 2, 4, 8}, {0, 2000}})
    ->ArgNames({"workers", "work"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
