/*
 * Implements copying, attribute ownership, the cache key and the XML form of an initial shape.
 * Attributes come from one of two pointers: an owned map, which this class destroys, or the host's
 * map, which it leaves alone. getAttributeMap picks between them, and both the cache key and toXML
 * read through it. The key is computed on request under keyMutex, which the copy constructor also
 * takes on its source.
 */
#include "api/InitialShapeImpl.h"

#include "mox/AttributeMap.h"
#include "mox/ResolveMap.h"
#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"

#include <sstream>
#include <string>

InitialShapeImpl::InitialShapeImpl() = default;

// The resolve map and the host's attributes are copied as pointers, so both shapes refer to the
// same objects, which have to outlive both.
InitialShapeImpl::InitialShapeImpl(const InitialShapeImpl& other)
    : moxx::InitialShape(), warnings(other.warnings), ruleFile(other.ruleFile), startRule(other.startRule),
      randomSeed(other.randomSeed), name(other.name), resolveMap(other.resolveMap),
      hostAttributes(other.hostAttributes) {
    if (other.geometry)
        geometry = moxx::GeometryBuilder(*other.geometry).createShared();
    // Sharing the pointer would make both destructors destroy one map, so the contents go through
    // a builder into a second map.
    if (other.ownAttributes != nullptr) {
        mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::createFromAttributeMap(other.ownAttributes);
        ownAttributes = builder->createAttributeMap();
        builder->destroy();
    }
    // Another thread may be inside the source's getCacheKey. A key already computed is taken over,
    // so both shapes return the same one; an empty key leaves the copy to find its own.
    std::lock_guard<std::mutex> lock(other.keyMutex);
    cacheKey = other.cacheKey;
}

InitialShapeImpl::~InitialShapeImpl() {
    if (ownAttributes != nullptr)
        ownAttributes->destroy();
}

// Null is accepted: the shape then owns no map and getAttributeMap falls back to the host's.
void InitialShapeImpl::setOwnAttributes(const mox::AttributeMap* map) {
    if (ownAttributes != nullptr)
        ownAttributes->destroy();
    ownAttributes = map;
}

const mox::AttributeMap* InitialShapeImpl::getAttributeMap() const {
    return ownAttributes != nullptr ? ownAttributes : hostAttributes;
}

// Null both when no resolve map is set and when the one set is not a moxx::ResolveMap.
const moxx::ResolveMap* InitialShapeImpl::getExtensionResolveMap() const {
    return dynamic_cast<const moxx::ResolveMap*>(resolveMap);
}

// The returned pointer stays usable after the lock is released, because a non-empty key is not
// assigned again.
const wchar_t* InitialShapeImpl::getCacheKey() const {
    std::lock_guard<std::mutex> lock(keyMutex);
    if (cacheKey.empty()) {
        const mox::AttributeMap* map = getAttributeMap();
        mox::Status status = mox::STATUS_OK;
        const wchar_t* own = map != nullptr ? map->getString(L"/cache/key", &status) : nullptr;
        // A key given in the attributes wins; a missing map or a failed lookup leads to the
        // generated key.
        if (own != nullptr && status == mox::STATUS_OK) {
            cacheKey = own;
        } else {
            // The address alone could repeat once this shape is gone; the id item keeps every
            // shape's key apart from every other shape's.
            const auto uri = moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(this),
                                                             sizeof(InitialShapeImpl), L".is");
            cacheKey = uri->getWideString() + L"#id=" + std::to_wstring(moxx::URIUtils::getUniqueId());
        }
    }
    return cacheKey.c_str();
}

char* InitialShapeImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    try {
        std::ostringstream out;
        out << "<ishape>";
        util::XMLUtils::writeStringAttribute(out, L"ruleFile", ruleFile.c_str());
        util::XMLUtils::writeStringAttribute(out, L"startRule", startRule.c_str());
        util::XMLUtils::writeIntAttribute(out, L"randomSeed", randomSeed);
        if (const mox::AttributeMap* map = getAttributeMap()) {
            out << "\n";
            util::XMLUtils::writeObjectXML(out, map);
        }
        out << "</ishape>";
        return util::deliverString(out.str(), buffer, capacity, status);
    } catch (...) {
        util::translateException("`anonymous-namespace'::InitialShapeImpl::toXML", status);
        return buffer;
    }
}
