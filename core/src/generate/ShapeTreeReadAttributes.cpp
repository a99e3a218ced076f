/*
 * Lists the names of the attributes a derivation read, together with those that they depend on,
 * directly or through others. Ids without a type code in the rules are dropped, and the order of
 * the names is unspecified.
 */
#include "generate/ShapeTree.h"

#include "rules/LBC.h"
#include "util/RuntimeErrorST.h"
#include "vm/DerivationContext.h"

void ShapeTree::getReadAttributeNames(std::vector<std::wstring>& out) const {
    out.clear();
    const auto& dependencies = derivationContext->initReadAttributes;
    std::unordered_set<std::int32_t> closure;
    auto addDependencies = [&](std::int32_t id) {
        auto found = dependencies.find(id);
        if (found != dependencies.end())
            closure.insert(found->second.begin(), found->second.end());
    };
    for (std::int32_t id : readAttributes)
        addDependencies(id);
    // Repeats until a pass adds nothing, so cycles end too. If 1 needs 2 and 2 needs 3, reading 1
    // starts with {2}, then gains 3.
    for (std::size_t before = 0; before != closure.size();) {
        before = closure.size();
        // Iterates over a copy, since inserting can rehash the set.
        const std::vector<std::int32_t> current(closure.begin(), closure.end());
        for (std::int32_t id : current)
            addDependencies(id);
    }
    closure.insert(readAttributes.begin(), readAttributes.end());

    out.reserve(closure.size());
    const AttributeStore& store = derivationContext->attributeStore;
    for (std::int32_t id : closure) {
        std::wstring name;
        {
            auto lock = store.lockShared();
            const std::wstring* found = store.getAttributeTable().findName(id);
            if (found == nullptr)
                throw util::RuntimeErrorST("id not found");
            name = *found;
        }
        if (derivationContext->lbc->getAttributeTypeCode(name) != 0)
            out.push_back(name);
    }
}
