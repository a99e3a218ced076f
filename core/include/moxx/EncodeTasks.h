#pragma once

#include "mox/API.h"

#include <cstddef>
#include <functional>
#include <memory>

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
    // As run, in two calls, so that the caller can go on with work of its own while the workers
    // take the pieces: start hands them out and returns at once; finishStarted runs what is left
    // on the calling thread and returns, with run's failure, once all are done. One started run
    // at a time, and no run until it is finished; piece must live until then. False from start:
    // nothing was handed out (the default), and the caller runs the pieces with run instead.
    virtual bool start(std::size_t count, const std::function<void(std::size_t)>& piece);
    virtual void finishStarted();
    // Whether pieces may run on threads other than the calling one; false (the default) when run
    // calls every piece there, in order.
    virtual bool runsOnWorkers() const;
    // Whether releaseLater hands what it is given to the workers; false (the default) when it
    // lets go of it at once, on the calling thread.
    virtual bool releasesLater() const;
    // Lets go of held on a worker when one next looks for work, so that the caller goes on with
    // its next shapes rather than wait for a large free: what held owns must need nothing of the
    // caller's any more, and its destruction must not throw. Where releasesLater is false, held
    // goes here at once. Anything still held when the request ends is let go of before it returns.
    virtual void releaseLater(std::shared_ptr<void> held);

    // Runs every piece on the calling thread.
    static EncodeTasks& onCallingThread();

    EncodeTasks(const EncodeTasks&) = delete;
    EncodeTasks& operator=(const EncodeTasks&) = delete;

protected:
    EncodeTasks();
};

} // namespace moxx
