#pragma once

#include "moxx/ReportingStrategy.h"
#include "moxx/ReportsAccumulator.h"

#include <memory>

namespace moxx {
class ShapeIterator;
}

// The strategies' walks over the shapes that iterators hand them, each feeding the accumulator
// and finalizing it once. The shape iterators of a generate context supply them.
namespace ReportingStrategyWalks {

// leaves: the leaf shapes; allShapes: every shape of the tree, parents before their children.
std::shared_ptr<moxx::ReportingStrategy> collectLeafShapeReports(moxx::ShapeIterator& leaves,
                                                                 moxx::ShapeIterator& allShapes,
                                                                 std::shared_ptr<moxx::ReportsAccumulator> accumulator);
// reportShapes: the shapes that carry reports, in ascending id.
std::shared_ptr<moxx::ReportingStrategy> collectAllShapesReports(moxx::ShapeIterator& reportShapes,
                                                                 std::shared_ptr<moxx::ReportsAccumulator> accumulator);
std::shared_ptr<moxx::ReportingStrategy>
collectSingleShapeReports(moxx::ShapeIterator& reportShapes, std::shared_ptr<moxx::ReportsAccumulator> accumulator);

} // namespace ReportingStrategyWalks

// The process-wide empty pointer that queries return when there are no reports.
const std::shared_ptr<moxx::Reports>& noReports();

class LeafShapeReportingStrategyImpl : public moxx::LeafShapeReportingStrategy {
public:
    explicit LeafShapeReportingStrategyImpl(moxx::ReportsMap map);
    ~LeafShapeReportingStrategyImpl() override;
    const std::shared_ptr<moxx::Reports>& getReports() const override;
    const std::shared_ptr<moxx::Reports>& getShapeReports(std::uint32_t shapeID) const override;

private:
    moxx::ReportsMap map;
};

class AllShapesReportingStrategyImpl : public moxx::AllShapesReportingStrategy {
public:
    explicit AllShapesReportingStrategyImpl(moxx::ReportsMap map);
    ~AllShapesReportingStrategyImpl() override;
    const std::shared_ptr<moxx::Reports>& getReports() const override;
    const std::shared_ptr<moxx::Reports>& getShapeReports(std::uint32_t shapeID) const override;

private:
    moxx::ReportsMap map;
};

class SingleShapeReportingStrategyImpl : public moxx::SingleShapeReportingStrategy {
public:
    explicit SingleShapeReportingStrategyImpl(moxx::ReportsMap map);
    ~SingleShapeReportingStrategyImpl() override;
    const std::shared_ptr<moxx::Reports>& getReports() const override;
    const std::shared_ptr<moxx::Reports>& getShapeReports(std::uint32_t shapeID) const override;

private:
    moxx::ReportsMap map;
};
