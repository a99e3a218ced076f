/*
 * Declares the builder that holds a table of entries and an optional downstream map until resolve
 * maps are made from them.
 */
#pragma once

#include "mox/ResolveMap.h"
#include "resources/EmbeddedResources.h"
#include "resources/ResolveMapImpl.h"

#include <memory>

namespace resources {

class ResolveMapBuilderImpl final : public mox::ResolveMapBuilder {
public:
    ResolveMapBuilderImpl() = default;
    ResolveMapBuilderImpl(EntryTable entries, const mox::ResolveMap* downstream);
    ~ResolveMapBuilderImpl() override;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status = nullptr) const override;
    const mox::ResolveMap* createResolveMap(mox::Status* status = nullptr) const override;
    const mox::ResolveMap* createResolveMapAndReset(mox::Status* status = nullptr) override;
    mox::Status addEntry(const wchar_t* key, const wchar_t* uri, int isEmbeddedResource) override;
    mox::Status setDownstreamResolveMap(const mox::ResolveMap* downstream) override;

    // addEntry with the given access to containers in place of the production one.
    mox::Status addEntry(const wchar_t* key, const wchar_t* uri, int isEmbeddedResource, const ContainerAccess& access);

private:
    // Static, so that it works only on the table and chain passed in, whether they are copies or
    // the builder's own.
    static const mox::ResolveMap* createResolveMapInternal(std::unique_ptr<EntryTable> entries,
                                                           const mox::ResolveMap* downstream, mox::Status* status);

    // Held by pointer so that createResolveMapAndReset can pass on the whole table at once.
    std::unique_ptr<EntryTable> entries = std::make_unique<EntryTable>();
    // Not owned: the builder neither copies nor releases it, so the map must stay alive as long as
    // the builder may use it.
    const mox::ResolveMap* downstream = nullptr;
};

} // namespace resources
