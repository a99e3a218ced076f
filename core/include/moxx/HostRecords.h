#pragma once

#include "mox/API.h"

#include <cstdint>
#include <vector>

namespace util {
class Material;
class Mesh;
class Triangulator;
} // namespace util

namespace moxx {
class GenerateContext;
} // namespace moxx

// The records a host modelling application passes, by address, with the blind-data keys of a
// finished shape. The host owns them; the runtime only reads their fields, fills the extraction
// arrays and calls their operations for the duration of one request.

// "/TF/addShapeTreeToRenderer": every leaf mesh of the tree, with its render material and
// transformation. addMesh and addShape are called from worker threads at the same time.
class MOX_CORE_API TreeRenderRequest {
public:
    virtual ~TreeRenderRequest();
    // One mesh to draw; the transformation is 16 floats, column-major.
    virtual void addMesh(const util::Mesh& mesh, const util::Material& material, const float* transformation,
                         util::Triangulator& triangulator) = 0;
    // Announces a shape with those of its meshes that have faces (only with highlight set).
    virtual void addShape(std::uint32_t shapeId, const std::vector<const util::Mesh*>& meshes,
                          const float* transformation) = 0;
    // A cube spanning the union of the leaves' scope boxes; once, on the calling thread.
    virtual void setBoundingBox(const util::Mesh& mesh) = 0;

    const double* rendererOrigin = nullptr;
    float edgeWidth = 0.f;
    float pointSize = 0.f;
    std::uint8_t highlight = 0;
    moxx::GenerateContext* generateContext = nullptr;
};

// "/TF/addShapesToRenderer": decorations of selected shapes, all on the calling thread.
class MOX_CORE_API DecorationRenderRequest {
public:
    virtual ~DecorationRenderRequest();
    virtual void addMesh(const util::Mesh& mesh, const util::Material& material, const float* transformation) = 0;

    // Decoration flags.
    static constexpr std::uint32_t SCOPE = 0x01;
    static constexpr std::uint32_t PIVOT = 0x02;
    static constexpr std::uint32_t GEOMETRY = 0x04;
    static constexpr std::uint32_t TRIM_PLANES = 0x08;
    static constexpr std::uint32_t ORIGIN = 0x10;
    static constexpr std::uint32_t LOCAL_EDITS = 0x20;

    const double* rendererOrigin = nullptr;
    std::uint32_t flags = 0;
    float axisLength = 1.f;
    float trimPlaneSize = 1.f;
    const std::vector<std::int32_t>* selectedIds = nullptr;
};

// "/TF/extractShapeTree": the shape tree of the shape's initial shape as flat arrays. The host
// passes the eight vectors empty; counts and offsets are int32, text is wchar_t code points.
struct ShapeTreeExtraction {
    std::vector<std::int32_t> attributeCatalogue;
    std::vector<std::int32_t> shapeRecordOffsets;
    std::vector<std::int32_t> shapeRecords;
    std::vector<std::int32_t> valuePairs;
    std::vector<std::int32_t> stringArrayElements;
    std::vector<double> numbers;
    std::vector<wchar_t> characters;
    std::vector<std::uint8_t> boolArrayElements;
    // Three doubles subtracted from every bounding box; set by the host.
    const double* origin = nullptr;
};
