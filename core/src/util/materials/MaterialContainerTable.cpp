#include "util/materials/MaterialContainer.h"

namespace util::detail {

// The one value-set table of the process. It is made on the first call and never destroyed,
// so value sets released by statics of any library during exit still find it.
void* materialContainerTable(void* (*create)()) {
    static void* const table = create();
    return table;
}

namespace {

// The core reaches the table while it loads, so the table is made by the core's own code before
// any extension library can ask for it.
const bool tableReady = MaterialContainerFlyweight::init();

} // namespace

} // namespace util::detail
