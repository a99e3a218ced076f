/*
 * Keeps the defaults of the "/lumoenv/" settings in typed tables, lets single values be replaced
 * by key and copies the outcome into an EnvironmentSettings record. The constructor loads the
 * table values into the sections, the override methods search the same tables for a key, and pack
 * reads the sections by number. Row position is the only link between a key and its field, so a
 * moved or added row needs a matching change in pack. Overrides count only when made before pack.
 */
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

// The table must have exactly one row more than the section, the null row, or the call does not
// compile.
template <typename T, std::size_t N> void fill(std::array<T, N>& section, const Row<T> (&rows)[N + 1]) {
    for (std::size_t i = 0; i < N; ++i)
        section[i] = rows[i].value;
}

// True when the key names a row of the section (its value is then replaced).
template <typename T, std::size_t N>
bool replace(std::array<T, N>& section, const Row<T> (&rows)[N + 1], const std::wstring& key, T value) {
    // Stops short of the null row, since comparing a std::wstring with a null pointer is
    // undefined.
    for (std::size_t i = 0; i < N; ++i) {
        if (key == rows[i].key) {
            section[i] = value;
            return true;
        }
    }
    return false;
}

} // namespace

EnvironmentSettingsTable::EnvironmentSettingsTable() {
    fill(bools, BOOL_DEFAULTS);
    fill(ints, INT_DEFAULTS);
    fill(floats, FLOAT_DEFAULTS);
}

void EnvironmentSettingsTable::overrideBool(const std::wstring& key, bool value) {
    if (!replace(bools, BOOL_DEFAULTS, key, value))
        moxx::LogError("Lumo Environment bool attribute '%ls' undefined, ignoring.") % key;
}

void EnvironmentSettingsTable::overrideInt(const std::wstring& key, std::int32_t value) {
    if (!replace(ints, INT_DEFAULTS, key, value))
        moxx::LogError("Lumo Environment int attribute '%ls' undefined, ignoring.") % key;
}

void EnvironmentSettingsTable::overrideFloat(const std::wstring& key, double value) {
    if (!replace(floats, FLOAT_DEFAULTS, key, value))
        moxx::LogError("Lumo Environment float attribute '%ls' undefined, ignoring.") % key;
}

// Sets every field, so the record's own initialisers never show through. An int override of
// "/lumoenv/maxArraySize" lands in ints[4], its row in INT_DEFAULTS, and from there in
// maxArraySize.
std::unique_ptr<EnvironmentSettings> EnvironmentSettingsTable::pack() const {
    auto s = std::make_unique<EnvironmentSettings>();
    s->generateTrimPlanes = bools[0];
    s->lumoTrace = bools[1];
    s->occlInterDebug = bools[2];
    s->occlDisableIntra = bools[3];
    s->occlDisableInter = bools[4];
    s->printShapeTreeDimsDebug = bools[5];
    s->trimPlanesComputeSize = floats[0];
    s->touchesMaxDist = floats[1];
    s->maxDerivationDepth = ints[0];
    s->maxDerivationWidth = ints[1];
    s->maxFuncCallDepth = ints[2];
    s->floatCheck = ints[3];
    s->maxArraySize = ints[4];
    return s;
}
