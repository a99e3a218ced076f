#include "core/moxx/encodeprep/EncodePreparatorImpl.h"
#include "core/moxx/materials/MaterialImpl.h"

#include <algorithm>

// As the grouping of a fetch meets them: leaf by leaf, mesh by mesh, by their own values.
std::vector<std::shared_ptr<moxx::Material>> moxx::EncodePreparator::materialsInOrder(const PreparedLeaves& leaves) {
    std::vector<const util::Material*> met;
    for (const PreparedLeaf& leaf : leaves.leaves) {
        if (!leaf.packed || leaf.materialList >= leaves.materialLists.size())
            continue;
        const std::vector<util::Material>& list = leaves.materialLists[leaf.materialList];
        for (std::uint32_t j = 0; j < leaf.packedCount && j < list.size(); ++j) {
            const util::Material& material = list[j];
            const auto same = [&](const util::Material* m) { return m->getOwnValues() == material.getOwnValues(); };
            if (std::none_of(met.begin(), met.end(), same))
                met.push_back(&material);
        }
    }
    std::vector<std::shared_ptr<Material>> out;
    out.reserve(met.size());
    for (const util::Material* material : met)
        out.push_back(std::make_shared<MaterialImpl>(*material));
    return out;
}

// With its names left as they were, the other preparator's material holds the leaves' values:
// the key this preparator's table knows them by.
std::shared_ptr<moxx::Material> moxx::EncodePreparator::adoptMaterial(const Material& fetched) {
    auto& self = dynamic_cast<EncodePreparatorImpl&>(*this);
    return self.getOrCreateMaterial(dynamic_cast<const MaterialImpl&>(fetched).getValues());
}
