/*
 * Collects attributes in a payload and makes attribute maps from it, either by giving the payload
 * away or by copying it. Maps passed in are first narrowed to the library's own class, since their
 * payload can be read only there. Between public calls the builder holds a payload, so setters and
 * merges use it without a null test.
 */
#include "attributes/AttributableBuilderImpl.h"

#include "attributes/AttributeMapImpl.h"
#include "moxx/LogFormatter.h"
#include "moxx/MOXUtils.h"
#include "util/OutString.h"

#include <sstream>

namespace {

// Status pointers are optional throughout; toXML itself passes null when it makes its temporary
// map.
void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

// Only maps of this library can be read; any other implementation, or null, gives null.
const AttributeMapImpl* ownMap(const mox::AttributeMap* map) {
    return dynamic_cast<const AttributeMapImpl*>(map);
}

} // namespace

namespace mox {

AttributeMapBuilder* AttributeMapBuilder::create(Status* status) {
    AttributeMapBuilder* builder = new AttributableBuilderImpl();
    setStatus(status, STATUS_OK);
    return builder;
}

AttributeMapBuilder* AttributeMapBuilder::createFromAttributeMap(const AttributeMap* map, Status* status) {
    AttributeMapBuilder* builder = nullptr;
    if (const AttributeMapImpl* own = ownMap(map)) {
        builder = new AttributableBuilderImpl(own->getPayload());
    } else {
        builder = new AttributableBuilderImpl();
        moxx::LogFatal("foreign AttributeMap implementations not supported!!!");
    }
    setStatus(status, STATUS_OK);
    return builder;
}

} // namespace mox

AttributableBuilderImpl::AttributableBuilderImpl() : store(std::make_unique<AttributablePayload>()) {}

AttributableBuilderImpl::AttributableBuilderImpl(const AttributablePayload& content)
    : store(std::make_unique<AttributablePayload>(content)) {}

AttributableBuilderImpl::~AttributableBuilderImpl() = default;

const mox::AttributeMap* AttributableBuilderImpl::createAttributeMapAndReset(mox::Status* status) {
    // Allocated before the old payload is given away: if this throws, the builder still has its
    // content. Once the map has taken the payload, the store is null until the next assignment.
    auto fresh = std::make_unique<AttributablePayload>();
    const mox::AttributeMap* map = new AttributeMapImpl(std::move(store));
    store = std::move(fresh);
    setStatus(status, mox::STATUS_OK);
    return map;
}

const mox::AttributeMap* AttributableBuilderImpl::createAttributeMap(mox::Status* status) const {
    // The map gets a payload of its own, so later setter calls on the builder do not replace
    // entries in it.
    const mox::AttributeMap* map = new AttributeMapImpl(std::make_unique<AttributablePayload>(*store));
    setStatus(status, mox::STATUS_OK);
    return map;
}

void AttributableBuilderImpl::resetFromAttributeMap(const mox::AttributeMap* map, mox::Status* status) {
    // Emptied before the map is looked at, so a null or foreign map does not leave the old
    // attributes in place.
    store = std::make_unique<AttributablePayload>();
    if (const AttributeMapImpl* own = ownMap(map)) {
        store = std::make_unique<AttributablePayload>(own->getPayload());
        setStatus(status, mox::STATUS_OK);
    } else {
        moxx::LogFatal("Foreign AttributeMap implementations are not supported.");
        setStatus(status, mox::STATUS_ILLEGAL_VALUE);
    }
}

void AttributableBuilderImpl::mergeFromAttributeMap(const mox::AttributeMap* map, bool overwrite, mox::Status* status) {
    if (const AttributeMapImpl* own = ownMap(map)) {
        // The outcome of the merge becomes the caller's status; unlike a reset, a merge starts
        // from the attributes already stored.
        setStatus(status, store->merge(own->getPayload(), overwrite));
    } else {
        moxx::LogFatal("Foreign AttributeMap implementations are not supported.");
        setStatus(status, mox::STATUS_ILLEGAL_VALUE);
    }
}

char* AttributableBuilderImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    std::ostringstream out;
    out << "<AttributeMapBuilder>";
    // A map over a copy, so the builder's own views stay untouched.
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> map(createAttributeMap(nullptr));
    writeAttributableXML(out, *map);
    out << "</AttributeMapBuilder>";
    return util::deliverString(out.str(), buffer, capacity, status, util::TruncationStatus::AlwaysOk);
}
