#pragma once

#include "moxx/InitialShape.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace mox {
class AttributeMap;
class ResolveMap;
} // namespace mox

// The one implementation of an initial shape. The builder fills the fields; after the shape is
// handed out only the cache key changes, once, under keyMutex.
class InitialShapeImpl final : public moxx::InitialShape {
public:
    InitialShapeImpl();
    // A new geometry object over the source's meshes, an own copy of its own attributes, the
    // source's computed cache key, and an own mutex.
    InitialShapeImpl(const InitialShapeImpl& other);
    InitialShapeImpl& operator=(const InitialShapeImpl&) = delete;
    ~InitialShapeImpl() override;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status = nullptr) const override;

    const wchar_t* getRuleFile() const override { return ruleFile.c_str(); }
    const wchar_t* getStartRule() const override { return startRule.c_str(); }
    const wchar_t* getName() const override { return name.c_str(); }
    std::int32_t getRandomSeed() const override { return randomSeed; }
    const mox::AttributeMap* getAttributeMap() const override;
    const mox::ResolveMap* getResolveMap() const override { return resolveMap; }
    const wchar_t* getCacheKey() const override;

    std::shared_ptr<moxx::Geometry> getGeometry() const override { return geometry; }
    const std::wstring& getWarnings() const override { return warnings; }
    const moxx::ResolveMap* getExtensionResolveMap() const override;

    // Replaces ownAttributes (destroying the old map); the shape owns the new one.
    void setOwnAttributes(const mox::AttributeMap* map);

    std::shared_ptr<moxx::Geometry> geometry;
    std::wstring warnings;
    std::wstring ruleFile;
    std::wstring startRule;
    std::int32_t randomSeed = 0;
    std::wstring name;
    const mox::ResolveMap* resolveMap = nullptr;
    const mox::AttributeMap* hostAttributes = nullptr;

private:
    const mox::AttributeMap* ownAttributes = nullptr;
    mutable std::mutex keyMutex;
    mutable std::wstring cacheKey;
};
