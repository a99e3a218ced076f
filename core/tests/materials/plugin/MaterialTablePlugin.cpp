// A library that carries its own copy of the interning code, as an extension library may, and
// reaches the value-set table of the core it is loaded into.
#include "util/materials/MaterialContainer.h"

#include <cstddef>
#include <vector>

namespace {

std::vector<util::MaterialContainerFlyweight>& held() {
    static std::vector<util::MaterialContainerFlyweight> handles;
    return handles;
}

} // namespace

#define MOX_TEST_EXPORT extern "C" __attribute__((visibility("default")))

// Interns a copy of the value set here and keeps the handle; reports the entry and the table size
// as this library sees them.
MOX_TEST_EXPORT void moxTestInternValueSet(const util::detail::MaterialContainer* value, const void** entry,
                                           std::size_t* tableSize) {
    held().emplace_back(*value);
    *entry = &held().back().get();
    *tableSize = util::materialContainerTableSize();
}

MOX_TEST_EXPORT void moxTestReleaseValueSets() {
    held().clear();
}
