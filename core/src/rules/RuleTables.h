#pragma once

// The fixed tables of the rule language, written at build time from rule_tables.txt by
// generate_rule_tables.py (plain arrays of texts, so that including this header costs nothing).

inline constexpr int BUILTIN_METHOD_COUNT = 599;
inline constexpr int BUILTIN_ALIAS_COUNT = 23;
inline constexpr int ENUM_TYPE_COUNT = 57;

// One builtin operation: the row index is its id.
struct BuiltinMethodRow {
    const char* name;
    const char* descriptor;
};

// One enum type of the rule language; value k has the number k.
struct EnumTypeRow {
    const char* name;
    const char* const* values;
    int count;
};

extern const BuiltinMethodRow BuiltinMethodTable[BUILTIN_METHOD_COUNT];
// Lookup keys written with native-array descriptors ("[D", "[Z", "[Ljava/lang/String;"); each
// names the row of its form with the rule language's array classes.
extern const char* const BuiltinArrayAliases[BUILTIN_ALIAS_COUNT];
extern const EnumTypeRow EnumTypeTable[ENUM_TYPE_COUNT];
