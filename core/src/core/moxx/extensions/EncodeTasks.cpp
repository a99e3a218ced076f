#include "moxx/EncodeTasks.h"

#include <exception>

namespace moxx {

namespace {

class CallingThreadTasks final : public EncodeTasks {
public:
    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        // Every piece runs, as on workers, before the first failure passes on.
        std::exception_ptr first;
        for (std::size_t i = 0; i < count; ++i) {
            try {
                piece(i);
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
        if (first)
            std::rethrow_exception(first);
    }
};

} // namespace

EncodeTasks::EncodeTasks() = default;
EncodeTasks::~EncodeTasks() = default;

bool EncodeTasks::start(std::size_t, const std::function<void(std::size_t)>&) {
    return false;
}

void EncodeTasks::finishStarted() {}

bool EncodeTasks::runsOnWorkers() const {
    return false;
}

bool EncodeTasks::releasesLater() const {
    return false;
}

void EncodeTasks::releaseLater(std::shared_ptr<void> held) {
    held.reset();
}

EncodeTasks& EncodeTasks::onCallingThread() {
    // Stateless; never destroyed, so that encoders running at exit still find it.
    static CallingThreadTasks* tasks = new CallingThreadTasks;
    return *tasks;
}

} // namespace moxx
