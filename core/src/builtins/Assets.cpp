// Bodies of the file and asset query builtins: existence, key searches, text and table files,
// the size of geometry assets and images. Assets are resolved through builtins/values'
// resolvers, which record problems and answer with fallbacks.
#include "builtins/values/AssetResolution.h"
#include "builtins/values/SharedValues.h"
#include "moxx/CTString.h"
#include "moxx/Table.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssets.h"
#include "resources/ResolveMapImpl.h"
#include "util/CoreGeometry.h"
#include "util/common/StringUtils.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <exception>

namespace {

const std::wstring BUILTIN_PREFIX = L"builtin:";
const std::wstring PLACEHOLDER_GEOMETRY = L"builtin:unknownasset.png";
const std::wstring PLACEHOLDER_TEXTURE = L"builtin:unknowntexture.png";

std::wstring projectOf(const Processor& processor) {
    return *processor.getCurrentImportPrefix();
}

// The resolver's fallback stands in for the asset unless the rule asked for that very name. The
// fallback geometry is named by the builtin unknown-asset URI; the image's name counts too.
bool isPlaceholderFor(const CoreGeometry& geometry, const std::wstring& path) {
    const std::wstring name = util::StringUtils::fromUTF8(geometry.name);
    return name == util::StringUtils::fromUTF8(values::placeholderGeometry()->name) && path != name &&
           path != PLACEHOLDER_GEOMETRY;
}

bool loadedTexture(const std::shared_ptr<moxx::Texture>& texture, const std::wstring& path) {
    if (!texture || !texture->isValid())
        return false;
    const auto uri = texture->getURI();
    return !(uri && uri->getWideString() == PLACEHOLDER_TEXTURE && path != PLACEHOLDER_TEXTURE);
}

template <typename T>
std::shared_ptr<const RX::Array<T>> shareRows(std::shared_ptr<const std::vector<T>> data, std::size_t rows) {
    return std::make_shared<const RX::Array<T>>(std::move(data), rows);
}

resources::SearchResult searchIn(const Processor& processor, const std::wstring& pattern) {
    const auto* map = dynamic_cast<const resources::ResolveMapImpl*>(processor.derivationContext->resolveMap);
    if (!map)
        return {};
    return map->searchKeyResult(projectOf(processor), pattern);
}

} // namespace

bool Processor::fileExists(const vm::StringRef& path) {
    std::wstring resolvedKey;
    const auto uri = values::findAssetKey(derivationContext->resolveMap, *path, projectOf(*this), resolvedKey);
    if (uri && uri->isValid())
        return true;
    if (path->compare(0, BUILTIN_PREFIX.size(), BUILTIN_PREFIX) != 0)
        return false;
    const auto builtin = moxx::URIUtils::createBuiltinURI(path->substr(BUILTIN_PREFIX.size()));
    return BuiltinAssets::findBuiltinTexture(*builtin) != nullptr || BuiltinAssets::isBuiltinGeometry(*builtin);
}

vm::StringRef Processor::fileSearch(const vm::StringRef& pattern) {
    try {
        const auto result = searchIn(*this, *pattern);
        return result.text ? result.text : values::emptyString();
    } catch (const std::exception& e) {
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
    return s ? vm::StringRef(s) : values::emptyString();
}

vm::StringArrayRef Processor::readStringTable(const vm::StringRef& path) {
    const auto table = values::resolveTableFile(*this, *path);
    const auto cells = table->getStrings();
    // The cell strings are shared; only the list of pointers is new.
    auto data = std::make_shared<std::vector<vm::StringRef>>(cells->begin(), cells->end());
    for (auto& cell : *data)
        if (!cell)
            cell = values::emptyString();
    return shareRows<vm::StringRef>(std::move(data), table->getNumRows());
}

vm::FloatArrayRef Processor::readFloatTable(const vm::StringRef& path) {
    const auto table = values::resolveTableFile(*this, *path);
    return shareRows<double>(table->getNumbers(), table->getNumRows());
}

double Processor::assetInfo(const vm::StringRef& path, std::int32_t selector) {
    const CoreGeometryRef geometry = values::resolveGeometryAsset(*this, *path);
    if (isPlaceholderFor(*geometry, *path)) {
        addWarning(L"assetInfo(): could not load file '" + *path + L"' - returning 0.");
        return 0.0;
    }
    const util::AABB<float> box = geometry->getBoundingBox();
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
