/*
 * Turns an enum number back into its rule-language name by a linear scan of EnumTypeTable.
 */
#include "rules/EnumValueNames.h"

#include "rules/RuleTables.h"
#include "util/RuntimeErrorST.h"

std::wstring enumValueName(const std::string& typeName, std::int32_t value) {
    if (value == -1)
        return {};
    for (const EnumTypeRow& row : EnumTypeTable) {
        if (typeName != row.name)
            continue;
        // Leaves the loop for the throw below, so number 3 of a type with 3 values fails like an
        // unknown type.
        if (value < 0 || value >= row.count)
            break;
        std::wstring name;
        for (const char* c = row.values[value]; *c != '\0'; ++c)
            name += *c == '$' ? L'.' : static_cast<wchar_t>(static_cast<unsigned char>(*c));
        return name;
    }
    throw util::RuntimeErrorST("No enum '" + typeName + "' found in map!");
}
