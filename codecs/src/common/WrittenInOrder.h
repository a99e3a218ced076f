#pragma once

#include "moxx/EncodeTasks.h"

#include <cstddef>
#include <functional>

namespace common {

// Runs make(0) ... make(count - 1) as pieces of tasks and write(0) ... write(count - 1) in index
// order on the calling thread: whenever that thread comes to a piece it first writes what is made
// by then, so that its writes run beside the making of the later pieces; the rest it writes once
// all are made. A failed make passes on as from tasks.run, before anything more is written; a
// failed write passes on after the pieces, and no write follows it.
void makeAndWriteInOrder(moxx::EncodeTasks& tasks, std::size_t count, const std::function<void(std::size_t)>& make,
                         const std::function<void(std::size_t)>& write);

} // namespace common
