#include "i3s/ReleaseOnWorker.h"

#include "moxx/EncodeTasks.h"

namespace i3s {

namespace {

// A run wakes workers for all its pieces but one, which the caller is taken to keep: the drop is
// the first of two pieces, the second has nothing to do.
constexpr std::size_t PIECES = 2;

} // namespace

ReleaseOnWorker::ReleaseOnWorker(moxx::EncodeTasks* tasks, std::shared_ptr<void> held)
    : tasks(tasks), held(std::move(held)), piece([this](std::size_t i) {
          if (i == 0)
              this->held.reset();
      }) {
    started = this->tasks != nullptr && this->tasks->start(PIECES, piece);
    if (!started)
        this->held.reset();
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
