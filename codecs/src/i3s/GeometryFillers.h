#pragma once

#include "i3s/MergeableNodeContent.h"

#include "moxx/Reports.h"
#include "moxx/ReportingStrategy.h"

#include <cstddef>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
}
namespace moxx {
class GenerateContext;
class InitialShape;
class Shape;
} // namespace moxx

namespace i3s {

// The initial shape a filler works for.
struct InitialShapeInfo {
    std::size_t index;
    std::wstring name;
    const mox::AttributeMap* attributes;
};

// Carries the leaf shapes of one initial shape into its node content: addShape per leaf, then
// endInitialShape; or addFallback once when generation failed.
class GeometryFiller {
public:
    GeometryFiller(std::shared_ptr<MergeableNodeContent> content, InitialShapeInfo info,
                   std::shared_ptr<moxx::ReportingStrategy> strategy)
        : content(std::move(content)), initialShape(std::move(info)), reportingStrategy(std::move(strategy)) {}
    virtual ~GeometryFiller() = default;
    virtual void addShape(const std::shared_ptr<moxx::Shape>& shape) = 0;
    virtual void endInitialShape(std::size_t initialShapeIndex) = 0;
    // One feature of the initial shape's own geometry, without reports.
    virtual void addFallback(const moxx::InitialShape* initialShape);

protected:
    std::shared_ptr<MergeableNodeContent> content;
    InitialShapeInfo initialShape;
    std::shared_ptr<moxx::ReportingStrategy> reportingStrategy;
};

// The reports with the feature name as the string report "name" (or "name_k" when bool or
// float reports hold "name"); unchanged when a string report of that key exists; a new empty
// set for null reports. The given object is never changed.
std::shared_ptr<moxx::Reports> featureNamed(const std::shared_ptr<moxx::Reports>& reports, const std::wstring& name);

// One feature per initial shape, with the sum of its shapes' reports.
class PerInitialShapeGeometryFiller final : public GeometryFiller {
public:
    PerInitialShapeGeometryFiller(std::shared_ptr<MergeableNodeContent> content, InitialShapeInfo info,
                                  moxx::GenerateContext& context, bool emitReports);
    void addShape(const std::shared_ptr<moxx::Shape>& shape) override;
    void endInitialShape(std::size_t initialShapeIndex) override;
    // In place of addShape per leaf and endInitialShape: the shape's feature as prepared ahead.
    void addPrepared(PreparedFeatureGeometry& prepared, std::size_t initialShapeIndex);
};

// One feature per leaf shape named "<initial shape>.<rule>", with the first reports of each key.
class PerLeafShapeGeometryFiller final : public GeometryFiller {
public:
    PerLeafShapeGeometryFiller(std::shared_ptr<MergeableNodeContent> content, InitialShapeInfo info,
                               moxx::GenerateContext& context, bool emitReports);
    void addShape(const std::shared_ptr<moxx::Shape>& shape) override;
    void endInitialShape(std::size_t) override {}
};

} // namespace i3s
