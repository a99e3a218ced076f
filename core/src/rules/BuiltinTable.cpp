#include "rules/BuiltinTable.h"

#include "util/common/StaticInitGuard.h"

#include <boost/algorithm/string/replace.hpp>

#include <atomic>

namespace {

BuiltinLookupTable* buildBuiltinTable() {
    auto* table = new BuiltinLookupTable();
    table->reserve(BUILTIN_METHOD_COUNT + BUILTIN_ALIAS_COUNT);
    for (std::int32_t id = 0; id < BUILTIN_METHOD_COUNT; ++id) {
        const BuiltinMethodRow& row = BuiltinMethodTable[id];
        table->emplace(std::string(row.name) + row.descriptor, id);
    }
    for (const char* alias : BuiltinArrayAliases) {
        std::string converted(alias);
        boost::algorithm::replace_all(converted, "[D", "Lcom/vorn/rx/FloatArray;");
        boost::algorithm::replace_all(converted, "[Z", "Lcom/vorn/rx/BoolArray;");
        boost::algorithm::replace_all(converted, "[Ljava/lang/String;", "Lcom/vorn/rx/StringArray;");
        // The generator has checked that every converted alias names a row.
        (*table)[alias] = table->at(converted);
    }
    return table;
}

} // namespace

const BuiltinLookupTable& getBuiltinTable() {
    static std::atomic<std::int32_t> state{util::StaticInitGuard::NOT_BUILT};
    util::StaticInitGuard guard(&state);
    // Never destroyed: rule machines may still link or look up while the process exits.
    static const BuiltinLookupTable* const table = buildBuiltinTable();
    return *table;
}

std::int32_t findBuiltin(const std::string& name, const std::string& descriptor) {
    const BuiltinLookupTable& table = getBuiltinTable();
    auto it = table.find(name + descriptor);
    return it == table.end() ? -1 : it->second;
}

const char* builtinName(std::int32_t id) {
    return id >= 0 && id < BUILTIN_METHOD_COUNT ? BuiltinMethodTable[id].name : nullptr;
}
