/*
 * Keeps one library state for the whole process and guards each read and write with a mutex.
 */
#include "api/LibraryState.h"

MOXInitMonitor::MOXInitMonitor() = default;
MOXInitMonitor::~MOXInitMonitor() = default;

MOXInitMonitor::State MOXInitMonitor::getState() const {
    std::lock_guard<std::mutex> lock(mutex);
    return state;
}

void MOXInitMonitor::setState(State newState) {
    std::lock_guard<std::mutex> lock(mutex);
    state = newState;
}

MOXInitMonitor& MOXInitMonitor::instance() {
    // Built on the first call, which C++ makes thread-safe, so no static initialisation order
    // matters.
    static MOXInitMonitor monitor;
    return monitor;
}

bool isLibraryInitialized() {
    return MOXInitMonitor::instance().getState() == MOXInitMonitor::INITIALIZED;
}
