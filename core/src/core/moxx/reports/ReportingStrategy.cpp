/*
 * Gathers the reports of a shape tree into a map and wraps it in a strategy object that answers
 * queries from it. Each walk drains its iterators, feeds copies of the shapes' reports to the
 * accumulator, finalizes it once and moves the finished map into the strategy. The three walks
 * differ in the map key: the leaf's id, 0 for the whole tree, or the shape's own id. Each strategy
 * supports one kind of query, by shape or for the whole tree, and throws std::domain_error for the
 * other. A supported query that finds nothing gets the shared empty pointer.
 */
#include "core/moxx/reports/ReportingStrategyImpl.h"

#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace moxx {

ReportingStrategy::ReportingStrategy() = default;
ReportingStrategy::~ReportingStrategy() = default;
LeafShapeReportingStrategy::LeafShapeReportingStrategy() = default;
AllShapesReportingStrategy::AllShapesReportingStrategy() = default;
SingleShapeReportingStrategy::SingleShapeReportingStrategy() = default;

} // namespace moxx

namespace {

bool hasReports(const moxx::Shape& shape) {
    return !shape.getBoolReports().empty() || !shape.getFloatReports().empty() || !shape.getStringReports().empty();
}

// The accumulator receives a separate Reports object, so what it does to the lists cannot reach
// the shape.
std::shared_ptr<moxx::Reports> copyReports(const moxx::Shape& shape) {
    return std::make_shared<moxx::Reports>(shape.getBoolReports(), shape.getFloatReports(), shape.getStringReports());
}

// Returns a reference into the map, valid as long as the strategy that owns it. A missing key and
// a null entry look the same to the caller.
const std::shared_ptr<moxx::Reports>& entryOf(const moxx::ReportsMap& map, std::uint32_t key) {
    auto it = map.find(key);
    return it != map.end() && it->second ? it->second : noReports();
}

// Every shape with reports, under key 0 (whole initial shape) or under its own id.
moxx::ReportsMap collectReportShapes(moxx::ShapeIterator& reportShapes, moxx::ReportsAccumulator& accumulator,
                                     bool perShape) {
    moxx::ReportsMap map;
    // The iterator is used up by this loop and cannot serve a second walk unless it is restarted.
    while (std::shared_ptr<moxx::Shape> shape = reportShapes.getNext())
        accumulator.add(map, perShape ? static_cast<std::uint32_t>(shape->getID()) : 0u, copyReports(*shape));
    accumulator.finalize(map);
    return map;
}

} // namespace

// Queries return references, so the empty pointer needs static storage; a local one would dangle.
const std::shared_ptr<moxx::Reports>& noReports() {
    static const std::shared_ptr<moxx::Reports> none;
    return none;
}

namespace ReportingStrategyWalks {

// A leaf collects its own reports and those of its ancestors. If leaf 5 has parent 2, and 2 has
// parent 0, then the reports of 5, 2 and 0 are added in that order under key 5. An ancestor's
// reports therefore count once for each leaf below it.
std::shared_ptr<moxx::ReportingStrategy>
collectLeafShapeReports(moxx::ShapeIterator& leaves, moxx::ShapeIterator& allShapes,
                        std::shared_ptr<moxx::ReportsAccumulator> accumulator) {
    // The set drops repeated leaf ids, which would otherwise add the same reports twice.
    std::set<std::uint32_t> leafIDs;
    while (std::shared_ptr<moxx::Shape> shape = leaves.getNext())
        leafIDs.insert(static_cast<std::uint32_t>(shape->getID()));

    // parents[id] is the parent id of shape id; -1 ends the walk up (slot 0 and unknown ids).
    std::vector<std::int64_t> parents(1, -1);
    std::map<std::uint32_t, std::shared_ptr<moxx::Reports>> own;
    while (std::shared_ptr<moxx::Shape> shape = allShapes.getNext()) {
        const auto id = static_cast<std::uint32_t>(shape->getID());
        // Ids may arrive in any order and with gaps; slots not yet filled hold -1 and end a walk.
        if (id >= parents.size())
            parents.resize(static_cast<std::size_t>(id) + 1, -1);
        // The cast through uint32 turns a parent id of -1 into 4294967295, which lies outside the
        // table, so the walk ends there too.
        parents[id] = static_cast<std::uint32_t>(shape->getParentID());
        // Only shapes with reports are stored. If an id comes up again, its first reports stay.
        if (hasReports(*shape) && own.find(id) == own.end())
            own.emplace(id, copyReports(*shape));
    }

    moxx::ReportsMap map;
    for (std::uint32_t leaf : leafIDs) {
        // A well-formed tree reaches slot 0 within as many steps as it has slots; the bound keeps
        // a parent cycle from looping.
        std::int64_t i = leaf;
        // The leaf comes first, so an accumulator that keeps the first value of a key prefers the
        // leaf's over an ancestor's.
        for (std::size_t steps = 0; i != -1 && steps <= parents.size(); ++steps) {
            auto found = own.find(static_cast<std::uint32_t>(i));
            if (found != own.end())
                accumulator->add(map, leaf, found->second);
            // The lookup in own comes before this range check, so an id outside the table is still
            // tried once before the walk stops.
            i = static_cast<std::size_t>(i) < parents.size() ? parents[static_cast<std::size_t>(i)] : -1;
        }
    }
    accumulator->finalize(map);
    return std::make_shared<LeafShapeReportingStrategyImpl>(std::move(map));
}

std::shared_ptr<moxx::ReportingStrategy>
collectAllShapesReports(moxx::ShapeIterator& reportShapes, std::shared_ptr<moxx::ReportsAccumulator> accumulator) {
    return std::make_shared<AllShapesReportingStrategyImpl>(collectReportShapes(reportShapes, *accumulator, false));
}

std::shared_ptr<moxx::ReportingStrategy>
collectSingleShapeReports(moxx::ShapeIterator& reportShapes, std::shared_ptr<moxx::ReportsAccumulator> accumulator) {
    return std::make_shared<SingleShapeReportingStrategyImpl>(collectReportShapes(reportShapes, *accumulator, true));
}

} // namespace ReportingStrategyWalks

LeafShapeReportingStrategyImpl::LeafShapeReportingStrategyImpl(moxx::ReportsMap map) : map(std::move(map)) {}
LeafShapeReportingStrategyImpl::~LeafShapeReportingStrategyImpl() = default;

const std::shared_ptr<moxx::Reports>& LeafShapeReportingStrategyImpl::getReports() const {
    throw std::domain_error("LeafShapeReportsCollector does not support domain-less reports");
}

const std::shared_ptr<moxx::Reports>& LeafShapeReportingStrategyImpl::getShapeReports(std::uint32_t shapeID) const {
    return entryOf(map, shapeID);
}

AllShapesReportingStrategyImpl::AllShapesReportingStrategyImpl(moxx::ReportsMap map) : map(std::move(map)) {}
AllShapesReportingStrategyImpl::~AllShapesReportingStrategyImpl() = default;

// The walk puts everything under key 0, so the map has one entry, or none if no shape was
// delivered.
const std::shared_ptr<moxx::Reports>& AllShapesReportingStrategyImpl::getReports() const {
    return map.size() == 1 ? entryOf(map, 0) : noReports();
}

const std::shared_ptr<moxx::Reports>& AllShapesReportingStrategyImpl::getShapeReports(std::uint32_t) const {
    throw std::domain_error("InitialShapeReportsCollector does not support individual shapes");
}

SingleShapeReportingStrategyImpl::SingleShapeReportingStrategyImpl(moxx::ReportsMap map) : map(std::move(map)) {}
SingleShapeReportingStrategyImpl::~SingleShapeReportingStrategyImpl() = default;

const std::shared_ptr<moxx::Reports>& SingleShapeReportingStrategyImpl::getReports() const {
    throw std::domain_error("SingleShapeReportsCollector does not support whole shape tree");
}

// An id that delivered no reports is not an error; it gets the empty pointer.
const std::shared_ptr<moxx::Reports>& SingleShapeReportingStrategyImpl::getShapeReports(std::uint32_t shapeID) const {
    return entryOf(map, shapeID);
}
