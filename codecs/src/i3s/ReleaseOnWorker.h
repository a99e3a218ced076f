#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace moxx {
class EncodeTasks;
}

namespace i3s {

// Lets workers drop the last holds on what takes long to free (a layer's spill files once every
// file is written, its tree), each hold on a piece of its own, while the calling thread goes on;
// the drops are over once this goes. Without a started worker the holds are dropped here, at once.
class ReleaseOnWorker {
public:
    ReleaseOnWorker(moxx::EncodeTasks* tasks, std::vector<std::shared_ptr<void>> held);
    ~ReleaseOnWorker();
    ReleaseOnWorker(const ReleaseOnWorker&) = delete;
    ReleaseOnWorker& operator=(const ReleaseOnWorker&) = delete;

private:
    moxx::EncodeTasks* tasks;
    std::vector<std::shared_ptr<void>> held;
    std::function<void(std::size_t)> piece;
    bool started = false;
};

} // namespace i3s
