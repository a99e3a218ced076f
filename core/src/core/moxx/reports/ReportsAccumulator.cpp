/*
 * Collects reports per map key and, for some accumulators, condenses them at the end. During add,
 * the appending kind and the two derived from it keep every pair, while the write-first kind drops
 * pairs whose key object it has already recorded for that entry. The caller must add everything
 * before it calls finalize, because the sum and summarizing kinds then replace the raw pairs with
 * computed ones.
 */
#include "core/moxx/reports/ReportsAccumulatorImpl.h"

#include "core/moxx/reports/ReportsSummary.h"

namespace {

// Appends the pairs whose key object the set does not hold yet, and records their keys.
template <typename List> void appendFirst(List& to, const List& from, std::set<moxx::Reports::Key>& written) {
    // The key is recorded at once, so a key object repeated within one list is also taken only the
    // first time.
    for (const auto& pair : from)
        if (written.insert(pair.first).second)
            to.push_back(pair);
}

} // namespace

namespace moxx {

std::shared_ptr<ReportsAccumulator> AppendingReportsAccumulator::create() {
    return std::make_shared<AppendingReportsAccumulatorImpl>();
}

std::shared_ptr<ReportsAccumulator> SumReportsAccumulator::create() {
    return std::make_shared<SumReportsAccumulatorImpl>();
}

std::shared_ptr<ReportsAccumulator> SummarizingReportsAccumulator::create() {
    return std::make_shared<SummarizingReportsAccumulatorImpl>();
}

std::shared_ptr<ReportsAccumulator> WriteFirstReportsAccumulator::create() {
    return std::make_shared<WriteFirstReportsAccumulatorImpl>();
}

} // namespace moxx

AppendingReportsAccumulatorImpl::AppendingReportsAccumulatorImpl() = default;
AppendingReportsAccumulatorImpl::~AppendingReportsAccumulatorImpl() = default;

void AppendingReportsAccumulatorImpl::add(moxx::ReportsMap& map, std::uint32_t key,
                                          const std::shared_ptr<moxx::Reports>& reports) {
    // Checked before map[key], which would otherwise leave an empty entry behind.
    if (!reports)
        return;
    std::shared_ptr<moxx::Reports>& entry = map[key];
    // The given object is never stored: a new entry starts as a copy of it.
    if (!entry)
        entry = std::make_shared<moxx::Reports>(*reports);
    else
        entry->append(reports);
}

// The appended lists are already the result.
void AppendingReportsAccumulatorImpl::finalize(moxx::ReportsMap&) {}

SumReportsAccumulatorImpl::~SumReportsAccumulatorImpl() = default;

// The sums go to a separate map, so the raw reports stay unchanged while they are read.
void SumReportsAccumulatorImpl::finalize(moxx::ReportsMap& map) {
    moxx::ReportsMap summarized;
    Sum().apply(map, summarized);
    map = std::move(summarized);
}

SummarizingReportsAccumulatorImpl::~SummarizingReportsAccumulatorImpl() = default;

// All three summaries must read the raw pairs. Written in place, the later ones would also
// summarise the results of the earlier ones. Within an entry the counts come first, then sums and
// averages, then minima and maxima.
void SummarizingReportsAccumulatorImpl::finalize(moxx::ReportsMap& map) {
    moxx::ReportsMap summarized;
    Cardinality().apply(map, summarized);
    AvgSum().apply(map, summarized);
    MinMax().apply(map, summarized);
    map = std::move(summarized);
}

WriteFirstReportsAccumulatorImpl::WriteFirstReportsAccumulatorImpl() = default;
WriteFirstReportsAccumulatorImpl::~WriteFirstReportsAccumulatorImpl() = default;

void WriteFirstReportsAccumulatorImpl::add(moxx::ReportsMap& map, std::uint32_t key,
                                           const std::shared_ptr<moxx::Reports>& reports) {
    if (!reports)
        return;
    // The entry starts empty instead of as a copy, so that even the first reports pass through the
    // key filter.
    std::shared_ptr<moxx::Reports>& entry = map[key];
    if (!entry)
        entry = std::make_shared<moxx::Reports>();
    appendFirst(entry->bools, reports->bools, writtenBools[key]);
    appendFirst(entry->floats, reports->floats, writtenFloats[key]);
    appendFirst(entry->strings, reports->strings, writtenStrings[key]);
}

void WriteFirstReportsAccumulatorImpl::finalize(moxx::ReportsMap&) {}
