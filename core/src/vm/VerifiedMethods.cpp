/*
 * Fills and empties the table of kept methods; methods and kept must change together, since
 * clear() resets only the slots listed in kept.
 */
#include "vm/VerifiedMethods.h"

namespace vm {

void VerifiedMethods::add(const LBC& lbc, const LBC::RuleMethod& method) {
    if (method.cpIndex < 0 || static_cast<std::size_t>(method.cpIndex) >= lbc.entries.size())
        return;
    const std::size_t index = static_cast<std::size_t>(method.cpIndex);
    const LBC::CPEntry* entry = lbc.entries[index];
    if (entry == nullptr || entry->ruleMethod() != &method)
        return;
    if (owner != &lbc) {
        // clear() also drops the owner, so the new one is set after it.
        clear();
        owner = &lbc;
    }
    if (methods.size() < lbc.entries.size())
        methods.resize(lbc.entries.size(), nullptr);
    // Listed only on first filling, so kept holds no index twice.
    if (methods[index] == nullptr)
        kept.push_back(index);
    methods[index] = &method;
}

void VerifiedMethods::clear() {
    for (std::size_t index : kept)
        methods[index] = nullptr;
    kept.clear();
    owner = nullptr;
}

} // namespace vm
