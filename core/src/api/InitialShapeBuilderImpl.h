/*
 * Collects geometry, texture coordinates, textures and attributes over separate calls and turns
 * them into an initial shape. What lasts between those calls lives in the private members: flags
 * per kind of input, a mesh builder, a resolved geometry, collected warnings and the
 * InitialShapeImpl being filled. The public creation methods return a raw pointer, while a private
 * one takes a Mode that selects how the shape is made.
 */
#pragma once

#include "mox/InitialShape.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InitialShapeImpl;

namespace moxx {
class Geometry;
class MeshBuilder;
} // namespace moxx

class InitialShapeBuilderImpl final : public mox::InitialShapeBuilder {
public:
    InitialShapeBuilderImpl();
    // Defined out of line because MeshBuilder and InitialShapeImpl are just forward-declared here:
    // destroying the unique_ptr members needs the complete types, so an inline default would not
    // compile for includers of this header alone.
    ~InitialShapeBuilderImpl() override;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status = nullptr) const override;

    const mox::InitialShape* createInitialShapeAndReset(mox::Status* status = nullptr) override;
    const mox::InitialShape* createInitialShape(mox::Status* status = nullptr) override;
    mox::Status setGeometry(const double* vertexCoords, std::size_t vertexCoordsCount, const std::uint32_t* indices,
                            std::size_t indicesCount, const std::uint32_t* faceCounts, std::size_t faceCountsCount,
                            const std::uint32_t* holes, std::size_t holesCount) override;
    mox::Status setUVs(const double* uvCoords, std::size_t uvCoordsCount, const std::uint32_t* uvIndices,
                       std::size_t uvIndicesCount, const std::uint32_t* faceCounts, std::size_t faceCountsCount,
                       std::uint32_t uvSet) override;
    mox::Status resolveTextures(const wchar_t* const* textureKeys, std::size_t textureKeysCount,
                                const std::uint32_t* faceTextureIndices, std::size_t faceCount,
                                const mox::ResolveMap* resolveMap, mox::Cache* cache) override;
    mox::Status clearGeometry() override;
    mox::Status resolveGeometry(const wchar_t* key, const mox::ResolveMap* resolveMap, mox::Cache* cache) override;
    mox::Status setAttributes(const wchar_t* ruleFile, const wchar_t* startRule, std::int32_t randomSeed,
                              const wchar_t* shapeName, const mox::AttributeMap* attributes,
                              const mox::ResolveMap* resolveMap) override;
    mox::Status resolveAttributes(const wchar_t* key, const mox::ResolveMap* resolveMap, mox::Cache* cache) override;

    // Flag positions: geometry, textures, then the ten texture-coordinate sets.
    enum Kind : std::size_t { GEOMETRY = 0, TEXTURES = 1, UV_SET_0 = 2 };
    // Two single flags plus ten sets: set 0 sits at position 2 and set 9 at position 11, the last
    // one. An eleventh set would need a larger count.
    static constexpr std::size_t FLAG_COUNT = 12;

private:
    enum class Mode { HandOver, Copy };

    const mox::InitialShape* createInitialShapeInternal(Mode mode, mox::Status* status);
    mox::Status checkState(std::size_t kind, std::size_t count, std::size_t uvSet);
    void reset();
    InitialShapeImpl& shapeUnderConstruction();

    std::bitset<FLAG_COUNT> setFlags;
    std::unique_ptr<moxx::MeshBuilder> mesh;
    std::uint64_t faceCount = 0;
    // Materials given to the mesh so far: the default material is added only while there is none.
    std::size_t materialCount = 0;
    // Shared, unlike the two unique_ptr members: InitialShapeImpl::geometry is a shared_ptr too,
    // so builder and shapes can hold one geometry at the same time.
    std::shared_ptr<moxx::Geometry> resolvedGeometry;
    std::wstring warnings;
    std::unique_ptr<InitialShapeImpl> shape;
};
