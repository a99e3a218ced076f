// Texture regions that travel with faces through merging and clean-up, and the parts of the
// texture pass that do not need the atlas builder.
#include "core/moxx/materials/TextureRegions.h"

#include "util/materials/CoreShaderKeyIndices.h"
#include "util/RuntimeErrorST.h"

#include <algorithm>
#include <functional>

namespace {

// Region 0 fills in where a set has nothing for these faces, so that faceRegions keeps one entry
// per face.
void appendZeros(TextureRegionSet& set, std::size_t count) {
    set.faceRegions.insert(set.faceRegions.end(), count, 0u);
}

// The zeros stand for the faces that come before the source's own in the accumulated mesh. The
// region list is copied whole, so the region numbers need no translation.
TextureRegionSet shiftedCopy(const TextureRegionSet& source, std::size_t leadingZeros) {
    TextureRegionSet copy;
    copy.regionCoords = source.regionCoords;
    copy.faceRegions.assign(leadingZeros, 0u);
    copy.faceRegions.insert(copy.faceRegions.end(), source.faceRegions.begin(), source.faceRegions.end());
    return copy;
}

} // namespace

// If every set of acc comes in with a face entries and every set of add with b, each set leaves
// with a + b. With a = 2, b = 3, one set in acc and two in add, set 0 is merged and set 1 becomes
// two zeros followed by add's three entries.
void appendTextureRegions(TextureRegionSets& acc, const TextureRegionSets* add, std::size_t a, std::size_t b) {
    if (add == nullptr) {
        for (TextureRegionSet& set : acc)
            appendZeros(set, b);
        return;
    }
    if (acc.empty()) {
        for (const TextureRegionSet& set : *add)
            acc.push_back(shiftedCopy(set, a));
        return;
    }
    const std::size_t common = std::min(acc.size(), add->size());
    for (std::size_t s = 0; s < common; ++s) {
        // The merge only appends to acc's list, so entries already in faceRegions stay valid. The
        // appended faces need the map because add numbers its regions independently.
        const std::map<std::uint32_t, std::uint32_t> map =
            mergeRegionLists(acc[s].regionCoords, (*add)[s].regionCoords);
        for (std::uint32_t x : (*add)[s].faceRegions) {
            // A face entry that names no region of add falls back to region 0.
            const auto it = map.find(x);
            acc[s].faceRegions.push_back(it == map.end() ? 0u : it->second);
        }
    }
    const std::size_t accSize = acc.size();
    for (std::size_t s = accSize; s < add->size(); ++s)
        acc.push_back(shiftedCopy((*add)[s], a));
    for (std::size_t s = add->size(); s < accSize; ++s)
        appendZeros(acc[s], b);
}

// The search covers regions appended earlier in the same call, so a region repeated within add is
// stored once. With acc {0,0,1,1} and add {0,0,1,1, 0,0,2,2}, region 0 maps to 0, region 1 is
// appended and maps to 1.
std::map<std::uint32_t, std::uint32_t> mergeRegionLists(std::vector<double>& acc, const std::vector<double>& add) {
    std::map<std::uint32_t, std::uint32_t> map;
    const std::size_t addCount = add.size() / 4;
    for (std::size_t k = 0; k < addCount; ++k) {
        const double* r = &add[4 * k];
        std::size_t found = acc.size() / 4;
        for (std::size_t m = 0; m < acc.size() / 4; ++m) {
            const double* q = &acc[4 * m];
            // Exact equality; a NaN compares unequal to everything.
            if (q[0] == r[0] && q[1] == r[1] && q[2] == r[2] && q[3] == r[3]) {
                found = m;
                break;
            }
        }
        if (found == acc.size() / 4)
            acc.insert(acc.end(), r, r + 4);
        map[static_cast<std::uint32_t>(k)] = static_cast<std::uint32_t>(found);
    }
    return map;
}

void removeFaceRegions(TextureRegionSets& sets, util::SmallIndexList removedFaces) {
    // Erasing from the highest index down keeps the remaining indices valid, and a duplicate would
    // erase a second, unrelated face. {1,3,1} becomes 3, 1.
    std::sort(removedFaces.begin(), removedFaces.end(), std::greater<>());
    removedFaces.erase(std::unique(removedFaces.begin(), removedFaces.end()), removedFaces.end());
    for (TextureRegionSet& set : sets)
        for (std::uint32_t face : removedFaces)
            if (face < set.faceRegions.size())
                set.faceRegions.erase(set.faceRegions.begin() + face);
}

void remapFaceRegions(TextureRegionSets& sets, const util::SmallIndexList& origins) {
    for (TextureRegionSet& set : sets) {
        // Built aside because several new faces may share one source, and the old entries must
        // stay readable until the last is copied.
        std::vector<std::uint32_t> remapped;
        remapped.reserve(origins.size());
        for (std::uint32_t source : origins)
            remapped.push_back(source < set.faceRegions.size() ? set.faceRegions[source] : 0u);
        set.faceRegions = std::move(remapped);
    }
}

// A setting of 10 gives a side of 1024 and 16 gives 65536; 17 to 31 throw. A setting of -1 has all
// low bits set, so it becomes 31 and throws as well.
AtlasSettings makeAtlasSettings(const moxx::EncodePreparator::PreparationFlags& flags) {
    // The low five bits, so that a negative setting cannot make a negative shift.
    const std::uint32_t exponent = static_cast<std::uint32_t>(flags.maxAtlasDim()) & 31u;
    if (exponent > 16)
        throw util::RuntimeErrorST("texture atlas side of 2^" + std::to_string(exponent) +
                                   " pixels exceeds the largest side 65536");
    AtlasSettings settings;
    settings.width = settings.height = 1u << exponent;
    settings.addWrapBorder = flags.atlasAddWrapBorder();
    settings.repeatingTextures = flags.atlasRepeatingTextures();
    return settings;
}

void clearNonColorTextureSlots(util::Material& material) {
    const util::CoreShaderKeyIndices& k = util::getCoreShaderKeyIndices(material.ownValues());
    // The keys are copied into the array before the first write changes the material they were
    // looked up from.
    const std::pair<std::uint64_t, std::uint64_t> slots[] = {
        {k.bumpMap, 0},     {k.diffuseMap, 1},   {k.specularMap, 0},  {k.opacityMap, 0}, {k.normalMap, 0},
        {k.emissiveMap, 0}, {k.occlusionMap, 0}, {k.roughnessMap, 0}, {k.metallicMap, 0}};
    for (const auto& [key, element] : slots)
        material.setTextureArrayItem(key, element, util::emptyTexture(), L"");
}

// The key is the pair of value-set addresses, so materials sharing both sets share one cleared
// copy. The returned reference lives as long as this object, since std::map does not move its
// entries on insertion.
const util::Material& NonColorSlotClearing::cleared(const util::Material& material) {
    const std::array<const void*, 2> key = {&material.ownValues(), &material.fallbackValues()};
    const auto found = entries.find(key);
    if (found != entries.end())
        return found->second.cleared;
    util::Material m = material;
    clearNonColorTextureSlots(m);
    // The entry holds the value sets of the untouched argument, as those are the addresses in the
    // key; the cleared copy m may have others.
    Entry entry{material.getOwnValues(), material.getFallbackValues(), std::move(m)};
    return entries.emplace(key, std::move(entry)).first->second.cleared;
}
