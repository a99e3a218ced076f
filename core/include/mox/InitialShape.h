#pragma once

#include "mox/API.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <cstddef>
#include <cstdint>

namespace mox {

class AttributeMap;
class Cache;
class ResolveMap;

// What a host hands to generation for one footprint: geometry, rule file, start rule, seed,
// name, attributes and the resolve map. Made only by InitialShapeBuilder; released with
// destroy(). The attribute map and resolve map are not owned: the host keeps them alive while
// the shape (and every shape copied from it) is in use. Safe to read from several threads.
class MOX_CORE_API InitialShape : public Object {
public:
    // Never null; empty when not set.
    virtual const wchar_t* getRuleFile() const = 0;
    virtual const wchar_t* getStartRule() const = 0;
    virtual const wchar_t* getName() const = 0;
    virtual std::int32_t getRandomSeed() const = 0;
    virtual const AttributeMap* getAttributeMap() const = 0;
    virtual const ResolveMap* getResolveMap() const = 0;
    // The key under which generation caches the shape's shape tree: the attribute "/cache/key"
    // when the attributes hold that string, else a key of this shape alone. Fixed once computed.
    virtual const wchar_t* getCacheKey() const = 0;

protected:
    InitialShape() = default;
    ~InitialShape() override = default;
};

// Collects the pieces of a shape. Geometry, textures and each of the ten texture-coordinate
// sets may each be given once (until clearGeometry) and must name one face count. Used by one
// thread at a time.
class MOX_CORE_API InitialShapeBuilder : public Object {
public:
    static InitialShapeBuilder* create(Status* status = nullptr);

    // The builder keeps nothing; it starts again empty.
    virtual const InitialShape* createInitialShapeAndReset(Status* status = nullptr) = 0;
    // The builder keeps everything and may make further shapes.
    virtual const InitialShape* createInitialShape(Status* status = nullptr) = 0;

    // Vertex coordinates are x, y, z triples; indices count vertices. holes: groups of a face
    // index, the indices of its hole faces and 0xFFFFFFFF.
    virtual Status setGeometry(const double* vertexCoords, std::size_t vertexCoordsCount, const std::uint32_t* indices,
                               std::size_t indicesCount, const std::uint32_t* faceCounts, std::size_t faceCountsCount,
                               const std::uint32_t* holes, std::size_t holesCount) = 0;
    // Texture coordinates are u, v pairs; uvSet below 10.
    virtual Status setUVs(const double* uvCoords, std::size_t uvCoordsCount, const std::uint32_t* uvIndices,
                          std::size_t uvIndicesCount, const std::uint32_t* faceCounts, std::size_t faceCountsCount,
                          std::uint32_t uvSet) = 0;
    // One material per key (its colour map the key's texture); faceTextureIndices pick a material
    // per face (null: material 0 everywhere).
    virtual Status resolveTextures(const wchar_t* const* textureKeys, std::size_t textureKeysCount,
                                   const std::uint32_t* faceTextureIndices, std::size_t faceCount,
                                   const ResolveMap* resolveMap, Cache* cache) = 0;
    virtual Status clearGeometry() = 0;
    virtual Status resolveGeometry(const wchar_t* key, const ResolveMap* resolveMap, Cache* cache) = 0;
    virtual Status setAttributes(const wchar_t* ruleFile, const wchar_t* startRule, std::int32_t randomSeed,
                                 const wchar_t* shapeName, const AttributeMap* attributes,
                                 const ResolveMap* resolveMap) = 0;
    virtual Status resolveAttributes(const wchar_t* key, const ResolveMap* resolveMap, Cache* cache) = 0;

protected:
    InitialShapeBuilder() = default;
    ~InitialShapeBuilder() override = default;
};

} // namespace mox
