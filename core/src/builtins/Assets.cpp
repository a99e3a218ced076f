// Bodies of the file and asset query builtins: existence, key searches, text and table files,
// the size of geometry assets and images. Assets are resolved through builtins/values'
// resolvers, which record problems and answer with fallbacks.
#include "builtins/values/AssetResolution.h"
#include "moxx/CTString.h"
#include "moxx/Table.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssets.h"
#include "resources/ResolveMapImpl.h"
#include "shape/Shape.h"
#include "util/common/StringUtils.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/Material.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "values/SharedValues.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <cmath>
#include <exception>
#include <map>

namespace {

const std::wstring BUILTIN_PREFIX = L"builtin:";
const std::wstring PLACEHOLDER_GEOMETRY = L"builtin:unknownasset.png";
const std::wstring PLACEHOLDER_TEXTURE = L"builtin:unknowntexture.png";

// Key lookups in this code pass the current import prefix along with the path or pattern. The
// pointer is dereferenced without a check, so a prefix must be set.
std::wstring projectOf(const Processor& processor) {
    return *processor.getCurrentImportPrefix();
}

// The resolver's fallback stands in for the asset unless the rule asked for that very name. The
// fallback geometry is named by the builtin unknown-asset URI; the image's name counts too.
bool isPlaceholderFor(const CoreGeometry& geometry, const std::wstring& path) {
    // Geometry names are UTF-8 and paths are wide, so the name is widened before comparing. If
    // "a.obj" resolves to a geometry with the fallback's name, the name differs from the path and
    // the answer is true; if the rule asked for the fallback by that name, the answer is false.
    const std::wstring name = util::StringUtils::fromUTF8(geometry.name);
    return name == util::StringUtils::fromUTF8(values::placeholderGeometry()->name) && path != name &&
           path != PLACEHOLDER_GEOMETRY;
}

// The geometry of an asset that the sorts rank, or null after the warning that it is ignored.
CoreGeometryRef loadedOrIgnored(Processor& processor, const std::wstring& name) {
    // The warning is recorded here, so the sorts only have to skip a null result.
    CoreGeometryRef geometry = values::resolveGeometryAsset(processor, name);
    if (!isPlaceholderFor(*geometry, name))
        return geometry;
    processor.addWarning(L"could not load file '" + name + L"' - ignoring.");
    return CoreGeometryRef();
}

bool loadedTexture(const std::shared_ptr<moxx::Texture>& texture, const std::wstring& path) {
    if (!texture || !texture->isValid())
        return false;
    // A texture without a URI counts as loaded. Only the placeholder's URI marks a fallback, and
    // not even that when the path asked for the placeholder itself.
    const auto uri = texture->getURI();
    return !(uri && uri->getWideString() == PLACEHOLDER_TEXTURE && path != PLACEHOLDER_TEXTURE);
}

template <typename T>
std::shared_ptr<const RX::Array<T>> shareRows(std::shared_ptr<const std::vector<T>> data, std::size_t rows) {
    // The array takes part in owning the elements and copies none. For null or empty data its
    // constructor sets the row count to 0, whatever is passed here.
    return std::make_shared<const RX::Array<T>>(std::move(data), rows);
}

resources::SearchResult searchIn(const Processor& processor, const std::wstring& pattern) {
    // The cast gives null for a missing map as well as for another implementation; both lead to an
    // empty result, which the callers treat as nothing found.
    const auto* map = dynamic_cast<const resources::ResolveMapImpl*>(processor.derivationContext->resolveMap);
    if (!map)
        return {};
    return map->searchKeyResult(projectOf(processor), pattern);
}

} // namespace

bool Processor::fileExists(const vm::StringRef& path) {
    std::wstring resolvedKey;
    // The resolve map is asked first; builtin names are tried only when it has no valid URI for
    // the path.
    const auto uri = values::findAssetKey(derivationContext->resolveMap, *path, projectOf(*this), resolvedKey);
    if (uri && uri->isValid())
        return true;
    // A path shorter than the prefix simply compares as different, so no length check is needed
    // before the substr below.
    if (path->compare(0, BUILTIN_PREFIX.size(), BUILTIN_PREFIX) != 0)
        return false;
    const auto builtin = moxx::URIUtils::createBuiltinURI(path->substr(BUILTIN_PREFIX.size()));
    return BuiltinAssets::findBuiltinTexture(*builtin) != nullptr || BuiltinAssets::isBuiltinGeometry(*builtin);
}

vm::StringRef Processor::fileSearch(const vm::StringRef& pattern) {
    try {
        const auto result = searchIn(*this, *pattern);
        // A search without a hit has a null text; the empty string replaces it, so the rule gets a
        // reference it can dereference.
        return result.text ? result.text : values::emptyString();
    } catch (const std::exception& e) {
        // Exceptions do not leave the builtin: the error is recorded and control goes on to the
        // fallback return at the end. The second handler does the same for types that carry no
        // message.
        addError(L"failed, returning ''. Exception caught: '" + util::StringUtils::toOSWide(e.what()) + L"'");
    } catch (...) {
        addError(L"failed, returning ''.");
    }
    return values::emptyString();
}

vm::StringArrayRef Processor::filesSearch(const vm::StringRef& pattern) {
    try {
        const auto result = searchIn(*this, *pattern);
        if (!result.keys || result.keys->empty())
            return RX::StringArray::emptyArray();
        // The found keys form a single row, so three keys give an array of one row and three
        // columns. The key vector is shared with the search result.
        return shareRows<vm::StringRef>(result.keys, 1);
    } catch (const std::exception& e) {
        addError(L"failed, returning emtpy array. Exception caught: '" + util::StringUtils::toOSWide(e.what()) + L"'");
    } catch (...) {
        addError(L"failed, returning empty array.");
    }
    return RX::StringArray::emptyArray();
}

vm::StringRef Processor::readTextFile(const vm::StringRef& path) {
    const auto text = values::resolveTextFile(*this, *path);
    const auto s = text->getString();
    // A file object without text reads as the empty string.
    return s ? vm::StringRef(s) : values::emptyString();
}

vm::StringArrayRef Processor::readStringTable(const vm::StringRef& path) {
    const auto table = values::resolveTableFile(*this, *path);
    const auto cells = table->getStrings();
    // The cell strings are shared; only the list of pointers is new.
    auto data = std::make_shared<std::vector<vm::StringRef>>(cells->begin(), cells->end());
    // Null cells are replaced in the new list only, so the table itself is left unchanged.
    for (auto& cell : *data)
        if (!cell)
            cell = values::emptyString();
    return shareRows<vm::StringRef>(std::move(data), table->getNumRows());
}

vm::FloatArrayRef Processor::readFloatTable(const vm::StringRef& path) {
    const auto table = values::resolveTableFile(*this, *path);
    // The numbers are passed on as the table provides them, with no copy made here.
    return shareRows<double>(table->getNumbers(), table->getNumRows());
}

double Processor::assetInfo(const vm::StringRef& path, std::int32_t selector) {
    const CoreGeometryRef geometry = values::resolveGeometryAsset(*this, *path);
    if (isPlaceholderFor(*geometry, *path)) {
        addWarning(L"assetInfo(): could not load file '" + *path + L"' - returning 0.");
        return 0.0;
    }
    const util::AABB<float> box = geometry->getBoundingBox();
    // Selectors 0 to 2 give the extent along x, y and z, 3 to 5 the lower corner. For a box from
    // -1 to 3 in x, selector 0 gives 4 and selector 3 gives -1, read from index 3 - 3 = 0. Other
    // selectors give 0, the same number as a failed load but without the warning.
    switch (selector) {
    case 0:
    case 1:
    case 2: return static_cast<double>(box.max[selector] - box.min[selector]);
    case 3:
    case 4:
    case 5: return static_cast<double>(box.min[selector - 3]);
    default: return 0.0;
    }
}

double Processor::imageInfo(const vm::StringRef& path, std::int32_t selector) {
    const auto texture = values::resolveTexture(*this, *path);
    // A failed load gives -1, which keeps it apart from the 0 returned for an unknown selector.
    if (!loadedTexture(texture, *path)) {
        addWarning(L"imageInfo() : could not load image '" + *path + L"' - returning -1.");
        return -1.0;
    }
    if (selector == 0)
        return static_cast<double>(texture->getWidth());
    if (selector == 1)
        return static_cast<double>(texture->getHeight());
    return 0.0;
}

namespace {

vm::StringArrayRef oneRow(std::vector<vm::StringRef>&& names) {
    // The row count is taken before names is moved from. Reading it within the call below would
    // leave the order of the read and the move open. No names means no rows.
    const std::size_t rows = names.empty() ? 0 : 1;
    return shareRows<vm::StringRef>(std::make_shared<const std::vector<vm::StringRef>>(std::move(names)), rows);
}

bool sameMaterial(const util::Material& a, const util::Material& b) {
    // Compares contents, so two separate material objects with equal own and fallback values count
    // as one.
    return a.getOwnValues() == b.getOwnValues() && a.getFallbackValues() == b.getFallbackValues();
}

// A material without a "name" value contributes the empty string.
vm::StringRef materialName(const util::Material& material) {
    const std::wstring* name = material.findString(util::getCoreShaderKeyIndices(material.ownValues()).name);
    return name ? std::make_shared<const std::wstring>(*name) : values::emptyString();
}

// g: the mesh names in mesh order; m: the distinct materials' names in order of first use.
std::vector<vm::StringRef> namingList(const CoreGeometry& geometry, std::int32_t selector) {
    std::vector<vm::StringRef> out;
    // Selectors other than 0 and 1 match neither branch and give an empty list.
    if (selector == 0) {
        for (const auto& mesh : geometry.meshes)
            out.push_back(std::make_shared<const std::wstring>(util::StringUtils::fromUTF8(mesh->name)));
    } else if (selector == 1) {
        // Holds pointers into the geometry, which the caller keeps alive during the call; the
        // names returned are copies of their own. Materials are compared by their values and not
        // by name, so two different materials with the same name put that name into the list
        // twice.
        std::vector<const util::Material*> seen;
        auto visit = [&](const util::Material& material) {
            for (const util::Material* m : seen)
                if (sameMaterial(*m, material))
                    return;
            seen.push_back(&material);
            out.push_back(materialName(material));
        };
        for (const auto& mesh : geometry.meshes) {
            // The mesh's own material counts only when there are no face range materials;
            // otherwise those are visited in its place.
            if (mesh->faceRangeMaterials.empty())
                visit(mesh->material);
            else
                for (const util::Material& material : mesh->faceRangeMaterials)
                    visit(material);
        }
    }
    return out;
}

std::wstring joined(const RX::StringArray& list) {
    std::wstring out;
    // The separator follows every name, the last one too: "a" and "b" give "a;b;". splitList reads
    // that back as the same two names.
    for (const auto& s : list.getData())
        out += values::textOf(s) + L";";
    return out;
}

// Cut at every ";", a last empty piece dropped; the empty string is the empty list.
vm::StringArrayRef splitList(const std::wstring& text) {
    std::vector<vm::StringRef> pieces;
    std::size_t start = 0;
    // Traced with "a;;b;": the pieces are "a", "" and "b", then start equals the length 5 and the
    // loop ends, which is why no empty piece follows the last separator. Empty pieces in the
    // middle are kept.
    while (start < text.size()) {
        const std::size_t end = text.find(L';', start);
        if (end == std::wstring::npos) {
            pieces.push_back(std::make_shared<const std::wstring>(text.substr(start)));
            break;
        }
        pieces.push_back(std::make_shared<const std::wstring>(text.substr(start, end - start)));
        start = end + 1;
    }
    return oneRow(std::move(pieces));
}

// Takes the place of a ratio whose divisor is practically zero.
constexpr float LARGEST_FLOAT = 3.4028235e38f;

util::Vector3<float> sizeOf(const CoreGeometry& geometry) {
    const util::AABB<float> box = geometry.getBoundingBox();
    return util::Vector3<float>(box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z);
}

// The names by ascending score, equal scores in input order; the shared empty array for none.
vm::StringArrayRef byScore(const std::multimap<float, vm::StringRef>& scored) {
    if (scored.empty())
        return RX::StringArray::emptyArray();
    std::vector<vm::StringRef> names;
    // A multimap runs by ascending key and keeps equal keys in the order of insertion, so the
    // sorts must insert in input order for ties to keep it.
    for (const auto& [score, name] : scored)
        names.push_back(name);
    return oneRow(std::move(names));
}

} // namespace

vm::StringArrayRef Processor::assetNamingInfos(const vm::StringRef& path, std::int32_t selector) {
    const CoreGeometryRef geometry = values::resolveGeometryAsset(*this, *path);
    // Resolving does not fail by itself but answers with a fallback, so this test must come before
    // the names are read; otherwise the fallback's names would be returned.
    if (isPlaceholderFor(*geometry, *path)) {
        addWarning(L"could not load file '" + *path + L"'.");
        return RX::StringArray::emptyArray();
    }
    return oneRow(namingList(*geometry, selector));
}

vm::StringRef Processor::assetNamingInfo(const vm::StringRef& path, std::int32_t selector) {
    // Built on the array form, so a failed load has already been warned about there and gives the
    // empty string here.
    return std::make_shared<const std::wstring>(joined(*assetNamingInfos(path, selector)));
}

vm::StringArrayRef Processor::geometryGroups() {
    // Works on the geometry of the top shape, so the stack must not be empty and the shape must
    // have a geometry. Selector 0 asks for mesh names, 1 in the function below for material names.
    return oneRow(namingList(*shapeStack.back()->geometry, 0));
}

vm::StringArrayRef Processor::geometryMaterials() {
    return oneRow(namingList(*shapeStack.back()->geometry, 1));
}

vm::StringArrayRef Processor::assetsSortRatio(const vm::StringArrayRef& assets, std::int32_t axes) {
    // The selector picks the axis pairs whose ratios are compared, with 0, 1 and 2 for x, y and z;
    // selector 1 compares all three pairs. Outside 0 to 3 there are no pairs, so each score stays
    // at 1 and the input order is kept.
    static const std::vector<std::pair<int, int>> pairsBySelector[] = {
        {{0, 1}}, {{0, 1}, {0, 2}, {1, 2}}, {{0, 2}}, {{1, 2}}};
    static const std::vector<std::pair<int, int>> none;
    const auto& pairs = axes >= 0 && axes < 4 ? pairsBySelector[axes] : none;
    const util::Vector3<float> scope = shapeStack.back()->scopeSize;
    std::multimap<float, vm::StringRef> scored;
    for (const auto& nameRef : assets->getData()) {
        const vm::StringRef name = nameRef ? nameRef : values::emptyString();
        const CoreGeometryRef geometry = loadedOrIgnored(*this, *name);
        if (geometry.get() == nullptr)
            continue;
        const util::Vector3<float> size = sizeOf(*geometry);
        // A score of 1 is a perfect match, and the worst pair decides.
        float score = 1.0f;
        for (const auto& [a, b] : pairs) {
            // Both ratios start at the largest value and are replaced only if their divisor is
            // usable. If asset and scope are both flat along b, the two are equal and the mismatch
            // is 1, so the pair does not count against the asset.
            float assetRatio = LARGEST_FLOAT, scopeRatio = LARGEST_FLOAT;
            if (std::fabs(size[b]) < 1e-25f)
                addWarning(L"division by zero, zero dimension in geometry '" +
                           util::StringUtils::fromUTF8(geometry->name) + L"'!");
            else
                assetRatio = size[a] / size[b];
            if (std::fabs(scope[b]) < 1e-25f)
                addWarning(L"division by zero, zero dimension in scope!");
            else
                scopeRatio = scope[a] / scope[b];
            // Dividing the larger by the smaller ratio treats both directions alike: against a
            // scope ratio of 1, asset ratios of 2 and 0.5 both give 2.
            const float mismatch = assetRatio > scopeRatio ? assetRatio / scopeRatio : scopeRatio / assetRatio;
            if (mismatch > score)
                score = mismatch;
        }
        scored.emplace(score, name);
    }
    return byScore(scored);
}

vm::StringRef Processor::assetsSortRatio(const vm::StringRef& assets, std::int32_t axes) {
    // Splits, sorts and joins again, so the result ends with a separator even if the input did
    // not.
    return std::make_shared<const std::wstring>(joined(*assetsSortRatio(splitList(*assets), axes)));
}

vm::StringArrayRef Processor::assetsSortSize(const vm::StringArrayRef& assets, std::int32_t axes, double tolerance) {
    // The selector picks the axes to compare: 0 is x, 1 is x and y, 2 is all three, 3 is x and z,
    // 4 is y, 5 is y and z, 6 is z. Other values compare nothing and leave each score at 1.
    static const std::vector<int> axesBySelector[] = {{0}, {0, 1}, {0, 1, 2}, {0, 2}, {1}, {1, 2}, {2}};
    static const std::vector<int> none;
    const auto& selected = axes >= 0 && axes < 7 ? axesBySelector[axes] : none;
    const util::Vector3<float> scope = shapeStack.back()->scopeSize;
    // Keeps the divisor away from zero, so a flat side gives a large ratio instead of a division
    // by zero.
    auto divisor = [](float d) { return std::fabs(d) < 0.0001f ? 0.0001f : d; };
    std::multimap<float, vm::StringRef> scored;
    for (const auto& nameRef : assets->getData()) {
        const vm::StringRef name = nameRef ? nameRef : values::emptyString();
        const CoreGeometryRef geometry = loadedOrIgnored(*this, *name);
        if (geometry.get() == nullptr)
            continue;
        const util::Vector3<float> size = sizeOf(*geometry);
        float score = 1.0f;
        for (int a : selected) {
            const float s = size[a], t = scope[a];
            // The larger length is divided by the smaller, so too small and too large both raise
            // the score: against a scope of 5, an asset of 2 gives 2.5 and one of 10 gives 2. The
            // worst axis decides.
            const float ratio = t > s ? t / divisor(s) : s / divisor(t);
            if (ratio > score)
                score = ratio;
        }
        // A tolerance of 0 switches the filter off and keeps every loaded asset. Otherwise it is
        // the allowed excess over a perfect 1: with 0.5, a score of 1.5 stays and 1.6 is dropped.
        if (tolerance == 0.0 || tolerance + 1.0 >= static_cast<double>(score))
            scored.emplace(score, name);
    }
    return byScore(scored);
}

vm::StringRef Processor::assetsSortSize(const vm::StringRef& assets, std::int32_t axes, double tolerance) {
    return std::make_shared<const std::wstring>(joined(*assetsSortSize(splitList(*assets), axes, tolerance)));
}

vm::StringArrayRef Processor::imagesSortRatio(const vm::StringArrayRef& images, std::int32_t axes) {
    // xy, xz, yx, yz, zx, zy: the scope axes of numerator and divisor.
    static const int ratioAxes[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
    const util::Vector3<float> scope = shapeStack.back()->scopeSize;
    float target = LARGEST_FLOAT;
    // The range test must stand first, since it guards the table lookup in the last condition.
    if (axes >= 0 && axes < 6 && std::fabs(scope[ratioAxes[axes][1]]) >= 1e-25f)
        target = scope[ratioAxes[axes][0]] / scope[ratioAxes[axes][1]];
    else
        addWarning(L"division by zero, zero dimension in scope!");
    std::multimap<float, vm::StringRef> scored;
    for (const auto& nameRef : images->getData()) {
        // A null entry is treated as the empty name, so that it can be dereferenced below.
        const vm::StringRef name = nameRef ? nameRef : values::emptyString();
        const auto texture = values::resolveTexture(*this, *name);
        if (!loadedTexture(texture, *name)) {
            addWarning(L"could not load image '" + *name + L"' - ignoring.");
            continue;
        }
        // Both sides are cast before the division to keep the fraction: 512 by 1024 gives 0.5.
        // With a target of 1 the score is then 1 / 0.5 = 2, the same as for 1024 by 512.
        const float ratio = static_cast<float>(texture->getWidth()) / static_cast<float>(texture->getHeight());
        scored.emplace(ratio > target ? ratio / target : target / ratio, name);
    }
    return byScore(scored);
}

vm::StringRef Processor::imagesSortRatio(const vm::StringRef& images, std::int32_t axes) {
    // Goes through the array form, so images that could not be loaded are missing from the joined
    // text too.
    return std::make_shared<const std::wstring>(joined(*imagesSortRatio(splitList(*images), axes)));
}
