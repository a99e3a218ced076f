/*
 * Collects pairs of key and URI and turns them into resolve maps. addEntry fills the table and can
 * have a container's contents added as well. Both ways of creating a map end in
 * createResolveMapInternal, which consumes the table it is given: one passes a copy, the other the
 * builder's own table. toXML goes the same way through a temporary map, so its text matches what a
 * created map would write.
 */
#include "resources/ResolveMapBuilderImpl.h"

#include "moxx/StatusException.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"

namespace resources {

namespace {

void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

} // namespace

ResolveMapBuilderImpl::ResolveMapBuilderImpl(EntryTable table, const mox::ResolveMap* downstreamMap)
    : entries(std::make_unique<EntryTable>(std::move(table))), downstream(downstreamMap) {}

ResolveMapBuilderImpl::~ResolveMapBuilderImpl() = default;

const mox::ResolveMap* ResolveMapBuilderImpl::createResolveMapInternal(std::unique_ptr<EntryTable> table,
                                                                       const mox::ResolveMap* downstreamMap,
                                                                       mox::Status* status) {
    try {
        // Set to OK before the work starts; the failure paths below overwrite it.
        setStatus(status, mox::STATUS_OK);
        const ResolveMapImpl* chain = nullptr;
        if (downstreamMap != nullptr) {
            // The new map calls methods of ResolveMapImpl on its chain, so a downstream map of
            // another class is refused with an error status and no map is made.
            chain = dynamic_cast<const ResolveMapImpl*>(downstreamMap);
            if (chain == nullptr) {
                setStatus(status, mox::STATUS_UNSPECIFIED_ERROR);
                return nullptr;
            }
        }
        return new ResolveMapImpl(std::move(*table), chain);
    } catch (...) {
        util::translateException("ResolveMapBuilderImpl::createResolveMapInternal", status);
        return nullptr;
    }
}

// Hands over a copy, so the builder keeps its entries and later addEntry calls do not change maps
// already made.
const mox::ResolveMap* ResolveMapBuilderImpl::createResolveMap(mox::Status* status) const {
    try {
        // The table is copied before the inner function and its own handler are entered, so a
        // failure to copy needs the handler here.
        return createResolveMapInternal(std::make_unique<EntryTable>(*entries), downstream, status);
    } catch (...) {
        util::translateException("ResolveMapBuilderImpl::createResolveMapInternal", status);
        return nullptr;
    }
}

// Moves the table out instead of copying it. The builder is emptied and loses its downstream map
// before the new map is made, so it is reset even when that fails.
const mox::ResolveMap* ResolveMapBuilderImpl::createResolveMapAndReset(mox::Status* status) {
    std::unique_ptr<EntryTable> table = std::move(entries);
    const mox::ResolveMap* chain = downstream;
    // A fresh table has to follow the move, because the other methods dereference entries without
    // a check.
    entries = std::make_unique<EntryTable>();
    downstream = nullptr;
    return createResolveMapInternal(std::move(table), chain, status);
}

mox::Status ResolveMapBuilderImpl::addEntry(const wchar_t* key, const wchar_t* uri, int isEmbeddedResource) {
    return addEntry(key, uri, isEmbeddedResource, productionContainerAccess());
}

// With a nonzero isEmbeddedResource only the pair itself is stored; with zero the pair also goes
// to expandEmbeddedResources together with this builder. The pair is stored first, so it stays
// even when the expansion fails.
mox::Status ResolveMapBuilderImpl::addEntry(const wchar_t* key, const wchar_t* uri, int isEmbeddedResource,
                                            const ContainerAccess& access) {
    try {
        if (key == nullptr || uri == nullptr)
            return mox::STATUS_UNSPECIFIED_ERROR;
        InternedString internedKey{std::wstring(key)};
        InternedString internedURI{std::wstring(uri)};
        // The last call for a key wins.
        (*entries)[std::move(internedKey)] = std::move(internedURI);
        if (isEmbeddedResource != 0)
            return mox::STATUS_OK;
        return expandEmbeddedResources(*this, key, uri, access);
    } catch (...) {
        return util::translateException("ResolveMapBuilderImpl::addEntry");
    }
}

// Takes a map of any class, as the class is checked only when a map is created. Null removes the
// chain.
mox::Status ResolveMapBuilderImpl::setDownstreamResolveMap(const mox::ResolveMap* map) {
    downstream = map;
    return mox::STATUS_OK;
}

char* ResolveMapBuilderImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    try {
        std::string text = "<ResolveMapBuilder>";
        // The map that createResolveMap would make now; nothing when none can be made.
        mox::Status created = mox::STATUS_OK;
        // The temporary map is released through destroy, also when writeXML throws. Its status
        // goes to a local variable, so a map that cannot be made leaves an empty element and not
        // an error for the caller. The static_cast holds because the function returns a
        // ResolveMapImpl or null.
        std::unique_ptr<const ResolveMapImpl, void (*)(const ResolveMapImpl*)> map(
            static_cast<const ResolveMapImpl*>(
                createResolveMapInternal(std::make_unique<EntryTable>(*entries), downstream, &created)),
            [](const ResolveMapImpl* m) {
                if (m != nullptr)
                    m->destroy();
            });
        if (map != nullptr)
            map->writeXML(text);
        text += "\n</ResolveMapBuilder>";
        return util::deliverString(text, buffer, capacity, status, util::TruncationStatus::AlwaysOk);
    } catch (...) {
        util::translateException("ResolveMapBuilderImpl::toXML", status);
        return buffer;
    }
}

} // namespace resources

namespace mox {

ResolveMapBuilder* ResolveMapBuilder::create(Status* status) {
    try {
        auto* builder = new resources::ResolveMapBuilderImpl();
        if (status != nullptr)
            *status = STATUS_OK;
        return builder;
    } catch (...) {
        util::translateException("mox::ResolveMapBuilder::create", status);
        return nullptr;
    }
}

ResolveMapBuilder* ResolveMapBuilder::createFromResolveMap(const ResolveMap* map, Status* status) {
    try {
        // A null map takes the same path as one of another class, since dynamic_cast of null gives
        // null.
        const auto* impl = dynamic_cast<const resources::ResolveMapImpl*>(map);
        if (impl == nullptr)
            throw moxx::StatusException(STATUS_UNSPECIFIED_ERROR);
        // Only the map's own entries; its chain stays behind its downstream map.
        auto* builder = new resources::ResolveMapBuilderImpl(impl->copyEntries(), impl->getDownstream());
        if (status != nullptr)
            *status = STATUS_OK;
        return builder;
    } catch (...) {
        util::translateException("mox::ResolveMapBuilder::createFromResolveMap", status);
        return nullptr;
    }
}

} // namespace mox
