#pragma once

#include "mox/API.h"

#include <cstddef>
#include <functional>

namespace moxx {

// Independent pieces of an encoder's work, run on the threads of the request it encodes for: the
// request's workers (also while they derive later shapes ahead) and the calling thread, which
// takes pieces too and returns once all are done. Pieces must not write anything another piece
// reads or writes; what depends on order (names, reports, warnings, callbacks, output) stays
// with the caller, which takes what the pieces made in their index order, so that the result is
// the same for any worker count.
class MOX_CORE_API EncodeTasks {
public:
    virtual ~EncodeTasks();
    // Runs piece(0) ... piece(count - 1), each once, in any order. Once all have run, the failure
    // of the lowest-numbered piece that failed is thrown here.
    virtual void run(std::size_t count, const std::function<void(std::size_t)>& piece) = 0;

    // Runs every piece on the calling thread.
    static EncodeTasks& onCallingThread();

    EncodeTasks(const EncodeTasks&) = delete;
    EncodeTasks& operator=(const EncodeTasks&) = delete;

protected:
    EncodeTasks();
};

} // namespace moxx
