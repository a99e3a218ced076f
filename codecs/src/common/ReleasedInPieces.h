#pragma once

#include "moxx/EncodePreparator.h"
#include "moxx/EncodeTasks.h"

#include <vector>

namespace common {

// Empties instances, freeing a large fetch's geometries as pieces of tasks (null: here): their
// mesh lists are most of what freeing a fetch costs, which the request's thread would pay alone.
void releaseInPieces(moxx::EncodeTasks* tasks, std::vector<moxx::EncodePreparator::FinalizedInstance>& instances);

// As releaseInPieces, but where tasks release later the runs go to its workers and the caller goes
// on at once. The memory comes back a little later, beside the next shapes' first allocations: for
// encoders whose files hold well under their memory budget.
void releaseInPiecesLater(moxx::EncodeTasks* tasks,
                          std::vector<moxx::EncodePreparator::FinalizedInstance>& instances);

} // namespace common
