/*
 * The map from attribute name to bool getter is expanded from the shared attribute list and then
 * kept for the whole process, so callers may hold the returned reference.
 */
#include "shape/BuiltinShapeBoolGetters.h"

#include "util/common/StaticInitGuard.h"

#include <atomic>

namespace {

std::map<std::wstring, BuiltinShapeBoolGetter> buildBuiltinShapeBoolGetters() {
    std::map<std::wstring, BuiltinShapeBoolGetter> getters;
// L##key pastes before expansion, so the list must hand over the literal itself.
#define MOX_BOOL_ENTRY(getter, key) getters.emplace(L##key, &moxx::BuiltinShapeAttributes::getter);
    MOXX_BUILTIN_SHAPE_ATTRIBUTES(MOX_BOOL_ENTRY, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP,
                                  MOXX_BMA_SKIP)
#undef MOX_BOOL_ENTRY
    return getters;
}

} // namespace

const std::map<std::wstring, BuiltinShapeBoolGetter>& builtinShapeBoolGetters() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::map<std::wstring, BuiltinShapeBoolGetter> getters = buildBuiltinShapeBoolGetters();
    return getters;
}
