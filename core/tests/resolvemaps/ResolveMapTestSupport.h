/*
 * Builds resolve maps from literal entries for the tests and reads them back as standard strings
 * and vectors. Smart pointers release the objects through destroy() instead of delete. The helpers
 * hold gtest expectations of their own, so a failed setup step is reported without ending the
 * test.
 */
#pragma once

#include "mox/ResolveMap.h"
#include "moxx/ResolveMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace resolvemaptest {

struct DestroyObject {
    void operator()(const mox::Object* object) const {
        if (object != nullptr)
            object->destroy();
    }
};

using MapPtr = std::unique_ptr<const mox::ResolveMap, DestroyObject>;
using BuilderPtr = std::unique_ptr<mox::ResolveMapBuilder, DestroyObject>;

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

inline BuilderPtr makeBuilder(const Entries& entries, const mox::ResolveMap* downstream = nullptr) {
    BuilderPtr builder(mox::ResolveMapBuilder::create());
    for (const auto& [key, uri] : entries)
        EXPECT_EQ(builder->addEntry(key.c_str(), uri.c_str(), 0), mox::STATUS_OK);
    EXPECT_EQ(builder->setDownstreamResolveMap(downstream), mox::STATUS_OK);
    return builder;
}

inline MapPtr makeMap(const Entries& entries, const mox::ResolveMap* downstream = nullptr) {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    // The temporary builder is destroyed at the end of this statement; the map lives on without
    // it.
    MapPtr map(makeBuilder(entries, downstream)->createResolveMap(&status));
    EXPECT_EQ(status, mox::STATUS_OK);
    return map;
}

inline const moxx::ResolveMap& extensionFace(const MapPtr& map) {
    // A reference cast throws std::bad_cast if the map lacks the moxx interface.
    return dynamic_cast<const moxx::ResolveMap&>(*map);
}

inline std::vector<std::wstring> keysOf(const mox::ResolveMap& map) {
    std::size_t count = 0;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const wchar_t* const* keys = map.getKeys(&count, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    // An empty map gives null and 0, which makes an empty range.
    return std::vector<std::wstring>(keys, keys + count);
}

// The object's XML through the string out-parameter protocol.
inline std::string xmlOf(const mox::Object& object) {
    // The first call only asks for the size, which includes the terminator that is cut off at the
    // end.
    std::size_t size = 0;
    object.toXML(nullptr, &size);
    std::string buffer(size, '\0');
    object.toXML(buffer.data(), &size);
    buffer.resize(size == 0 ? 0 : size - 1);
    return buffer;
}

} // namespace resolvemaptest
