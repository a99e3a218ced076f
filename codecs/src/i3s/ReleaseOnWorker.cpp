#include "i3s/ReleaseOnWorker.h"

#include "moxx/EncodeTasks.h"

namespace i3s {

ReleaseOnWorker::ReleaseOnWorker(moxx::EncodeTasks* tasks, std::vector<std::shared_ptr<void>> held)
    : tasks(tasks), held(std::move(held)), piece([this](std::size_t i) {
          if (i < this->held.size())
              this->held[i].reset();
      }) {
    // A run wakes workers for all its pieces but one, which the caller is taken to keep: one
    // piece more than there are holds, with nothing to do.
    started = this->tasks != nullptr && !this->held.empty() && this->tasks->start(this->held.size() + 1, piece);
    if (!started)
        this->held.clear();
}

ReleaseOnWorker::~ReleaseOnWorker() {
    if (!started)
        return;
    try {
        tasks->finishStarted();
    } catch (...) {
    }
}

} // namespace i3s
