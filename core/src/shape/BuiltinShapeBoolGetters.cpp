#include "shape/BuiltinShapeBoolGetters.h"

#include "util/common/StaticInitGuard.h"

#include <atomic>

namespace {

std::map<std::wstring, BuiltinShapeBoolGetter> buildBuiltinShapeBoolGetters() {
    std::map<std::wstring, BuiltinShapeBoolGetter> getters;
    getters.emplace(L"trim.horizontal", &moxx::BuiltinShapeAttributes::getTrimHorizontal);
    getters.emplace(L"trim.vertical", &moxx::BuiltinShapeAttributes::getTrimVertical);
    return getters;
}

} // namespace

const std::map<std::wstring, BuiltinShapeBoolGetter>& builtinShapeBoolGetters() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::map<std::wstring, BuiltinShapeBoolGetter> getters = buildBuiltinShapeBoolGetters();
    return getters;
}
