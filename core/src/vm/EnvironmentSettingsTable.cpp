#include "vm/EnvironmentSettingsTable.h"

#include "moxx/LogFormatter.h"

namespace {

template <typename T> struct Row {
    const wchar_t* key;
    T value;
};

// The built-in defaults, in table order; each table ends with a null key.
const Row<bool> BOOL_DEFAULTS[] = {
    {L"/lumoenv/generateTrimPlanes", true},
    {L"/lumoenv/lumoTrace", false},
    {L"/lumoenv/occlInterDebug", false},
    {L"/lumoenv/occlDisableIntra", false},
    {L"/lumoenv/occlDisableInter", false},
    {L"/lumoenv/printShapeTreeDimsDebug", false},
    {nullptr, false},
};
const Row<std::int32_t> INT_DEFAULTS[] = {
    {L"/lumoenv/maxDerivationDepth", 1024}, {L"/lumoenv/maxDerivationWidth", 100000},
    {L"/lumoenv/maxFuncCallDepth", 1024},   {L"/lumoenv/floatCheck", 2},
    {L"/lumoenv/maxArraySize", 100000},     {nullptr, 0},
};
// touchesMaxDist is the single-precision 0.001 widened, 0.0010000000474974513.
const Row<double> FLOAT_DEFAULTS[] = {
    {L"/lumoenv/trimPlanesComputeSize", 100.0},
    {L"/lumoenv/touchesMaxDist", static_cast<double>(0.001f)},
    {nullptr, 0.0},
};

template <typename T> void fill(std::unordered_map<std::wstring, T>& section, const Row<T>* rows) {
    for (; rows->key != nullptr; ++rows)
        section.emplace(rows->key, rows->value);
}

// True when the key exists in the section (its value is then replaced).
template <typename T> bool replace(std::unordered_map<std::wstring, T>& section, const std::wstring& key, T value) {
    const auto found = section.find(key);
    if (found == section.end())
        return false;
    found->second = value;
    return true;
}

} // namespace

EnvironmentSettingsTable::EnvironmentSettingsTable() {
    fill(bools, BOOL_DEFAULTS);
    fill(ints, INT_DEFAULTS);
    fill(floats, FLOAT_DEFAULTS);
}

void EnvironmentSettingsTable::overrideBool(const std::wstring& key, bool value) {
    if (!replace(bools, key, value))
        moxx::LogError("Lumo Environment bool attribute '%ls' undefined, ignoring.") % key;
}

void EnvironmentSettingsTable::overrideInt(const std::wstring& key, std::int32_t value) {
    if (!replace(ints, key, value))
        moxx::LogError("Lumo Environment int attribute '%ls' undefined, ignoring.") % key;
}

void EnvironmentSettingsTable::overrideFloat(const std::wstring& key, double value) {
    if (!replace(floats, key, value))
        moxx::LogError("Lumo Environment float attribute '%ls' undefined, ignoring.") % key;
}

std::unique_ptr<EnvironmentSettings> EnvironmentSettingsTable::pack() const {
    auto s = std::make_unique<EnvironmentSettings>();
    s->generateTrimPlanes = bools.at(BOOL_DEFAULTS[0].key);
    s->lumoTrace = bools.at(BOOL_DEFAULTS[1].key);
    s->occlInterDebug = bools.at(BOOL_DEFAULTS[2].key);
    s->occlDisableIntra = bools.at(BOOL_DEFAULTS[3].key);
    s->occlDisableInter = bools.at(BOOL_DEFAULTS[4].key);
    s->printShapeTreeDimsDebug = bools.at(BOOL_DEFAULTS[5].key);
    s->trimPlanesComputeSize = floats.at(FLOAT_DEFAULTS[0].key);
    s->touchesMaxDist = floats.at(FLOAT_DEFAULTS[1].key);
    s->maxDerivationDepth = ints.at(INT_DEFAULTS[0].key);
    s->maxDerivationWidth = ints.at(INT_DEFAULTS[1].key);
    s->maxFuncCallDepth = ints.at(INT_DEFAULTS[2].key);
    s->floatCheck = ints.at(INT_DEFAULTS[3].key);
    s->maxArraySize = ints.at(INT_DEFAULTS[4].key);
    return s;
}
