#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace moxx {
class EncodeTasks;
}

namespace i3s {

// Lets a worker drop the last hold on what takes long to free (a layer's tree and spill file once
// every file is written) while the calling thread goes on; the drop is over once this goes.
// Without a started worker the hold is dropped here, at once.
class ReleaseOnWorker {
public:
    ReleaseOnWorker(moxx::EncodeTasks* tasks, std::shared_ptr<void> held);
    ~ReleaseOnWorker();
    ReleaseOnWorker(const ReleaseOnWorker&) = delete;
    ReleaseOnWorker& operator=(const ReleaseOnWorker&) = delete;

private:
    moxx::EncodeTasks* tasks;
    std::shared_ptr<void> held;
    std::function<void(std::size_t)> piece;
    bool started = false;
};

} // namespace i3s
