#include "resources/EmbeddedResources.h"

#include "core/moxx/extensions/ExtensionManagerImpl.h"
#include "mox/Resources.h"
#include "moxx/ResolveMap.h"
#include "resources/ResolveMapBuilderImpl.h"

#include <memory>

namespace resources {

namespace {

class ProductionContainerAccess final : public ContainerAccess {
public:
    bool isContainerExtension(const std::wstring& lowerExtension) const override {
        // No manager before mox::init and after shutdown: nothing is expanded then.
        const auto* manager = dynamic_cast<const ExtensionManagerImpl*>(moxx::ExtensionManager::instance());
        return manager != nullptr && manager->hasEmbeddedResourceExtension(lowerExtension);
    }

    // The container's own map, made by the resolve-map provider that handles its URI.
    const mox::ResolveMap* openContainerMap(const std::wstring& uri, mox::Status* status) const override {
        return mox::createResolveMap(uri.c_str(), nullptr, status);
    }
};

struct DestroyMap {
    void operator()(const mox::ResolveMap* map) const {
        if (map != nullptr)
            map->destroy();
    }
};

} // namespace

const ContainerAccess& productionContainerAccess() {
    static const ProductionContainerAccess access;
    return access;
}

std::wstring containerExtension(const std::wstring& uri) {
    const std::wstring head = uri.substr(0, uri.find_first_of(L"?#"));
    if (head.empty())
        return std::wstring();
    const std::size_t slash = head.rfind(L'/');
    const std::wstring segment = slash == std::wstring::npos ? head : head.substr(slash + 1);
    const std::size_t dot = segment.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    std::wstring extension = segment.substr(dot);
    for (wchar_t& c : extension)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return extension;
}

mox::Status expandEmbeddedResources(ResolveMapBuilderImpl& builder, const std::wstring& key, const std::wstring& uri,
                                    const ContainerAccess& access) {
    const std::wstring extension = containerExtension(uri);
    if (extension.empty() || !access.isContainerExtension(extension))
        return mox::STATUS_OK;

    mox::Status status = mox::STATUS_OK;
    // Destroyed before returning, on every path.
    const std::unique_ptr<const mox::ResolveMap, DestroyMap> container(access.openContainerMap(uri, &status));
    if (status != mox::STATUS_OK)
        return status;
    if (container == nullptr)
        return mox::STATUS_UNABLE_TO_RESOLVE;

    std::size_t count = 0;
    const wchar_t* const* embeddedKeys = container->getKeys(&count, &status);
    if (status != mox::STATUS_OK)
        return status;
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring anchored = moxx::ResolveMap::anchorEmbeddedKey(key, embeddedKeys[i]);
        const wchar_t* embeddedURI = container->getString(embeddedKeys[i], &status);
        if (status != mox::STATUS_OK)
            return status;
        status = builder.addEntry(anchored.c_str(), embeddedURI, 1, access);
        if (status != mox::STATUS_OK)
            return status;
    }
    return mox::STATUS_OK;
}

} // namespace resources
