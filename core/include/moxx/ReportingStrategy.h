#pragma once

#include "mox/API.h"
#include "moxx/Reports.h"

#include <cstdint>
#include <memory>

namespace moxx {

class GenerateContext;
class ReportsAccumulator;

// The report values of one initial shape, gathered once when the strategy is made: per leaf
// shape (with its ancestors' values), per shape, or for the whole initial shape. A query for
// what the strategy does not collect throws std::domain_error; a query without values returns a
// reference to an empty pointer. Queries only read, so several threads may ask at once.
class MOX_CORE_API ReportingStrategy {
public:
    virtual ~ReportingStrategy();
    // The reports of the whole initial shape.
    virtual const std::shared_ptr<Reports>& getReports() const = 0;
    virtual const std::shared_ptr<Reports>& getShapeReports(std::uint32_t shapeID) const = 0;

protected:
    ReportingStrategy();
    ReportingStrategy(const ReportingStrategy&) = default;
    ReportingStrategy& operator=(const ReportingStrategy&) = default;
};

// Per leaf shape: the leaf's own values first, then its parent's, up to the root.
class MOX_CORE_API LeafShapeReportingStrategy : public ReportingStrategy {
public:
    // Walks the leaves and every shape of the initial shape's tree (deriving it); the
    // accumulator is let go on return.
    static std::shared_ptr<ReportingStrategy> create(GenerateContext& context, std::uint64_t initialShapeIndex,
                                                     std::shared_ptr<ReportsAccumulator> accumulator);

protected:
    LeafShapeReportingStrategy();
};

// One entry for the whole initial shape, over every shape with values in ascending id.
class MOX_CORE_API AllShapesReportingStrategy : public ReportingStrategy {
public:
    // Walks the report shapes of the initial shape (deriving its tree); the accumulator is let go on return.
    static std::shared_ptr<ReportingStrategy> create(GenerateContext& context, std::uint64_t initialShapeIndex,
                                                     std::shared_ptr<ReportsAccumulator> accumulator);

protected:
    AllShapesReportingStrategy();
};

// One entry per shape that carries values.
class MOX_CORE_API SingleShapeReportingStrategy : public ReportingStrategy {
public:
    // Walks the report shapes of the initial shape (deriving its tree); the accumulator is let go on return.
    static std::shared_ptr<ReportingStrategy> create(GenerateContext& context, std::uint64_t initialShapeIndex,
                                                     std::shared_ptr<ReportsAccumulator> accumulator);

protected:
    SingleShapeReportingStrategy();
};

} // namespace moxx
