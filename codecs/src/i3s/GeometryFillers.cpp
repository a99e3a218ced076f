/*
 * Hands generated shapes to the node content as features, either one for a whole initial shape or
 * one for each leaf shape. The first way gathers shapes in the preparator kept by the content and
 * closes them with endInitialShape, which must follow the last shape; the second adds each leaf at
 * once. Both take their reports from the reporting strategy and pass them through featureNamed,
 * which adds the feature's name.
 */
#include "i3s/GeometryFillers.h"

#include "i3s/FeaturePacking.h"
#include "i3s/I3SEncoderState.h"

#include "common/EncoderHelpers.h"
#include "moxx/ReportsAccumulator.h"
#include "moxx/Shape.h"
#include "moxx/ShapeUtils.h"

#include <algorithm>
#include <set>

namespace i3s {

namespace {

// With reports off a strategy object is still made, so the fillers can ask it for reports without
// testing for null.
template <typename Strategy, typename Accumulator>
std::shared_ptr<moxx::ReportingStrategy> makeStrategy(moxx::GenerateContext& context, std::size_t index,
                                                      bool emitReports) {
    if (!emitReports)
        return std::make_shared<common::NotReportingStrategy>();
    return Strategy::create(context, index, Accumulator::create());
}

} // namespace

// Returns the reports with the name as a string entry under a free key. Null reports give a new,
// empty set without the name, which is what addFallback passes on.
std::shared_ptr<moxx::Reports> featureNamed(const std::shared_ptr<moxx::Reports>& reports, const std::wstring& name) {
    if (!reports)
        return std::make_shared<moxx::Reports>();
    // Only the keys of bools and floats make the name move to another key; strings are looked at
    // further down. Keys are pointers and may be null, hence the tests.
    std::set<std::wstring> taken;
    for (const auto& [key, value] : reports->bools)
        if (key)
            taken.insert(*key);
    for (const auto& [key, value] : reports->floats)
        if (key)
            taken.insert(*key);
    std::wstring key = L"name";
    // Counts up until a key is free: with a float called "name" and a bool called "name_1" the
    // result is "name_2".
    if (taken.count(key) != 0)
        for (std::uint64_t k = 1;; ++k) {
            key = L"name_" + std::to_wstring(k);
            if (taken.count(key) == 0)
                break;
        }
    // A string already stored under the chosen key wins: the reports go back as they came and the
    // name is not added.
    if (std::any_of(reports->strings.begin(), reports->strings.end(),
                    [&key](const auto& s) { return s.first && *s.first == key; }))
        return reports;
    // The entry is added to a copy, so other holders of the reports passed in do not see it.
    auto named = std::make_shared<moxx::Reports>(*reports);
    named->strings.emplace_back(std::make_shared<const std::wstring>(key), std::make_shared<const std::wstring>(name));
    return named;
}

void GeometryFiller::addFallback(const moxx::InitialShape* shape) {
    content->addInitialShape(shape, initialShape.index, featureNamed(nullptr, initialShape.name));
}

// info is copied to the base rather than moved, because info.index is read in the same argument
// list, whose order of evaluation is not fixed.
PerInitialShapeGeometryFiller::PerInitialShapeGeometryFiller(std::shared_ptr<MergeableNodeContent> content,
                                                             InitialShapeInfo info, moxx::GenerateContext& context,
                                                             bool emitReports)
    : GeometryFiller(std::move(content), info,
                     makeStrategy<moxx::AllShapesReportingStrategy, moxx::SumReportsAccumulator>(context, info.index,
                                                                                                 emitReports)) {}

void PerInitialShapeGeometryFiller::addShape(const std::shared_ptr<moxx::Shape>& shape) {
    // A reference to the content's own pointer: the preparator made for the first shape is stored
    // there and found again by the next call.
    std::shared_ptr<moxx::EncodePreparator>& preparator = content->sharedPreparator();
    if (!preparator)
        preparator = content->createPreparator();
    preparator->add(content->cache, shape, initialShape.attributes, nullptr);
}

void PerInitialShapeGeometryFiller::endInitialShape(std::size_t initialShapeIndex) {
    content->finishInitialShape(initialShapeIndex, featureNamed(reportingStrategy->getReports(), initialShape.name));
}

// Takes geometry worked on beforehand in one of two states. Leaves still to be added go through
// the shared preparator and end like shapes added one by one; otherwise the outcome of the adding
// is replayed and the finished geometry handed over.
void PerInitialShapeGeometryFiller::addPrepared(PreparedFeatureGeometry& prepared, std::size_t initialShapeIndex) {
    if (prepared.leaves) {
        std::shared_ptr<moxx::EncodePreparator>& preparator = content->sharedPreparator();
        if (!preparator)
            preparator = content->createPreparator();
        preparator->addPrepared(content->cache, *prepared.leaves, initialShape.attributes, nullptr);
        // The preparator has been given the leaves, so this hold on them is dropped before the
        // finishing starts.
        prepared.leaves.reset();
        endInitialShape(initialShapeIndex);
        return;
    }
    // Messages come before the failure, so those logged ahead of it are not lost when the rethrow
    // leaves the method; finishPrepared is then not reached.
    moxx::LogCapture::replay(prepared.addMessages);
    if (prepared.addFailure)
        std::rethrow_exception(prepared.addFailure);
    content->finishPrepared(prepared, initialShapeIndex,
                            featureNamed(reportingStrategy->getReports(), initialShape.name));
}

PerLeafShapeGeometryFiller::PerLeafShapeGeometryFiller(std::shared_ptr<MergeableNodeContent> content,
                                                       InitialShapeInfo info, moxx::GenerateContext& context,
                                                       bool emitReports)
    : GeometryFiller(std::move(content), info,
                     makeStrategy<moxx::LeafShapeReportingStrategy, moxx::WriteFirstReportsAccumulator>(
                         context, info.index, emitReports)) {}

// The feature is named after the initial shape and the leaf's rule: "Lot" and "Window" give
// "Lot.Window". Leaves of one rule therefore share a name, while their reports are fetched by
// shape ID.
void PerLeafShapeGeometryFiller::addShape(const std::shared_ptr<moxx::Shape>& shape) {
    const std::wstring featureName = initialShape.name + L"." + moxx::ShapeUtils::getRuleName(*shape);
    const auto& reports = reportingStrategy->getShapeReports(static_cast<std::uint32_t>(shape->getID()));
    content->addLeafShape(shape, initialShape.index, initialShape.attributes, featureNamed(reports, featureName));
}

} // namespace i3s
