/*
 * Flattens the static rows of EnumTypeTable into a two-level hash map, so that linking can turn a
 * type name and a value name into a number. getEnumTable creates the map on its first call and
 * fills it through buildEnumTable and add. Later calls return the same object.
 */
#include "rules/EnumTable.h"

#include "rules/RuleTables.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StaticInitGuard.h"

#include <atomic>
#include <sstream>

std::int32_t EnumTable::lookup(const std::string& typeName, const std::string& valueName) const {
    auto type = types.find(typeName);
    if (type == types.end()) {
        std::ostringstream message;
        message << "No enum '" << typeName << "' found in map!";
        throw util::RuntimeErrorST(message.str());
    }
    // Only an unknown type throws; a known type without the value gives -1, which the linker
    // stores as the constant's number.
    auto value = type->second.find(valueName);
    return value == type->second.end() ? -1 : value->second;
}

void EnumTable::add(const std::string& typeName, const std::string& valueName, std::int32_t number) {
    types[typeName][valueName] = number;
}

std::size_t EnumTable::valueCount() const {
    std::size_t count = 0;
    for (const auto& type : types)
        count += type.second.size();
    return count;
}

void buildEnumTable(EnumTable& table) {
    // A value's number is its position in the row, so reordering a row renumbers its values.
    for (const EnumTypeRow& type : EnumTypeTable)
        for (std::int32_t n = 0; n < type.count; ++n)
            table.add(type.name, type.values[n], n);
}

const EnumTable& getEnumTable() {
    static std::atomic<std::int32_t> state{util::StaticInitGuard::NOT_BUILT};
    util::StaticInitGuard guard(&state);
    // Never destroyed: selector conversions may still run while the process exits.
    static const EnumTable* const table = [] {
        auto* t = new EnumTable();
        buildEnumTable(*t);
        return t;
    }();
    return *table;
}
