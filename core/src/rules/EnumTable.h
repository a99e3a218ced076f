#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// The enum types of the rule language: type name -> value name -> number (0, 1, ... in the
// listed order). Value names use "$" where rule code writes ".".
class EnumTable {
public:
    // The number of the value; -1 when the type lacks it. A type that is not in the table throws
    // util::RuntimeErrorST "No enum '<type>' found in map!".
    std::int32_t lookup(const std::string& typeName, const std::string& valueName) const;

    // Inserts the type when absent and sets the value's number.
    void add(const std::string& typeName, const std::string& valueName, std::int32_t number);

    std::size_t typeCount() const { return types.size(); }
    std::size_t valueCount() const;

private:
    std::unordered_map<std::string, std::unordered_map<std::string, std::int32_t>> types;
};

// Fills the table with every type of the rule language.
void buildEnumTable(EnumTable& table);

// The process-wide table, built on the first call; concurrent first callers wait for it.
const EnumTable& getEnumTable();
