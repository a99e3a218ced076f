#pragma once

#include <cstdint>
#include <mutex>

// The library state: 0 never initialised, 1 initialised, 2 shut down. Read and written only
// under its own mutex.
class MOXInitMonitor {
public:
    enum State : std::int32_t {
        NEVER_INITIALIZED = 0,
        INITIALIZED = 1,
        SHUT_DOWN = 2,
    };

    MOXInitMonitor();
    virtual ~MOXInitMonitor();
    MOXInitMonitor(const MOXInitMonitor&) = delete;
    MOXInitMonitor& operator=(const MOXInitMonitor&) = delete;

    State getState() const;
    void setState(State state);

    // The process-wide monitor.
    static MOXInitMonitor& instance();

private:
    mutable std::mutex mutex;
    State state = NEVER_INITIALIZED;
};

// Whether the library is initialised (state 1); the check of every entry point that needs it.
bool isLibraryInitialized();
