#pragma once

#include "rules/LBC.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vm {

// The methods of one rule file whose bytecode verdict a machine has read as sound, by pool index.
// The rule file caches a verdict of its own methods for good, so a machine reads it once per
// method instead of once per call. Records that are not the rule file's own are never kept: their
// verdict is made afresh every time.
class VerifiedMethods {
public:
    bool contains(const LBC& lbc, const LBC::RuleMethod& method) const {
        const std::size_t index = static_cast<std::size_t>(method.cpIndex);
        return &lbc == owner && method.cpIndex >= 0 && index < methods.size() && methods[index] == &method;
    }
    // Keeps a method whose verdict was sound; a record that is not the rule file's own is left out.
    void add(const LBC& lbc, const LBC::RuleMethod& method);
    // Forgets every method; the table keeps its storage, since a machine serves one derivation
    // after the other, mostly of the same rule file.
    void clear();

private:
    const LBC* owner = nullptr;
    // By pool index, as long as the largest pool seen (the rule file's entries bound it).
    std::vector<const LBC::RuleMethod*> methods;
    // The indices set in methods, so that forgetting costs what was kept.
    std::vector<std::size_t> kept;
};

} // namespace vm
