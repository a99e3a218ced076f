#pragma once

#include "vm/EnvironmentSettings.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The rule-environment settings of one derivation before packing: three typed sections keyed by
// the full "/lumoenv/..." key, filled with the built-in defaults. The host's "/lumoenv/"
// initial-shape attributes override them one by one; a key that the section of its value type
// lacks is logged and ignored. There is no range check: what a value means is up to its reader.
class EnvironmentSettingsTable {
public:
    EnvironmentSettingsTable();

    void overrideBool(const std::wstring& key, bool value);
    void overrideInt(const std::wstring& key, std::int32_t value);
    void overrideFloat(const std::wstring& key, double value);

    // A new record with the section values at their fixed positions.
    std::unique_ptr<EnvironmentSettings> pack() const;

private:
    // Values in the order of the built-in key tables: a table is made per initial shape, so it
    // holds no keys of its own.
    std::array<bool, 6> bools;
    std::array<std::int32_t, 5> ints;
    std::array<double, 2> floats;
};
