#pragma once

#include "moxx/EncodeTasks.h"

#include <cstddef>
#include <functional>

namespace common {

// Runs make(0) ... make(count - 1) as pieces of tasks and write(0) ... write(count - 1) in index
// order on the calling thread. When tasks start pieces, that thread writes each piece once it is
// made and makes only those it reaches before any worker took them; otherwise, whenever it comes
// to a piece it first writes what is made by then, so that its writes run beside the making of the
// later pieces, and the rest it writes once all are made. A failed make passes on as from
// tasks.run, once every piece has run, and nothing from it on is written; a failed write passes on
// after the pieces, and no write follows it.
void makeAndWriteInOrder(moxx::EncodeTasks& tasks, std::size_t count, const std::function<void(std::size_t)>& make,
                         const std::function<void(std::size_t)>& write);

// As makeAndWriteInOrder, with at most held pieces made and not yet written, so that make(i) may
// reuse what make(i - held) filled: make(i) starts only once write(i - held) is done. When tasks
// start pieces, they flow without a pause between each held pieces, and the calling thread writes
// beside the making; the first piece not written ends the writes, its make's failure or else its
// write's passes on once the pieces have run, and later pieces are not made. Otherwise the
// pieces run in rounds of held, each written before the next starts.
void makeAndWriteHeldInOrder(moxx::EncodeTasks& tasks, std::size_t count, std::size_t held,
                             const std::function<void(std::size_t)>& make,
                             const std::function<void(std::size_t)>& write);

} // namespace common
