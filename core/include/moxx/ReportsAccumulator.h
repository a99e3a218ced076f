#pragma once

#include "mox/API.h"
#include "moxx/Reports.h"

#include <cstdint>
#include <memory>

namespace moxx {

// Merges the reports that a reporting strategy hands over per map entry key, then may replace
// every entry by a summary. Called as any number of add, then one finalize; the caller owns the
// map. The Reports passed to add are never stored or changed. Not synchronised.
class MOX_CORE_API ReportsAccumulator {
public:
    virtual void add(ReportsMap& map, std::uint32_t key, const std::shared_ptr<Reports>& reports) = 0;
    virtual void finalize(ReportsMap& map) = 0;

protected:
    // Accumulators live in the shared pointer that create returns, whose deleter knows the
    // implementation; they are never deleted through this interface.
    ReportsAccumulator() = default;
    ReportsAccumulator(const ReportsAccumulator&) = default;
    ReportsAccumulator& operator=(const ReportsAccumulator&) = default;
    ~ReportsAccumulator() = default;
};

// Keeps every pair: an entry collects the lists of all add calls for its key, in call order.
class MOX_CORE_API AppendingReportsAccumulator : public ReportsAccumulator {
public:
    static std::shared_ptr<ReportsAccumulator> create();

protected:
    AppendingReportsAccumulator() = default;
    ~AppendingReportsAccumulator() = default;
};

// Appends, then replaces each entry by one sum pair per key text (floats added, bools or-ed, the
// first string).
class MOX_CORE_API SumReportsAccumulator : public AppendingReportsAccumulator {
public:
    static std::shared_ptr<ReportsAccumulator> create();

protected:
    SumReportsAccumulator() = default;
    ~SumReportsAccumulator() = default;
};

// Appends, then replaces each entry by its counts ("_n"), sums and averages ("_sum", "_avg") and
// minima and maxima ("_min", "_max").
class MOX_CORE_API SummarizingReportsAccumulator : public AppendingReportsAccumulator {
public:
    static std::shared_ptr<ReportsAccumulator> create();

protected:
    SummarizingReportsAccumulator() = default;
    ~SummarizingReportsAccumulator() = default;
};

// Keeps the first pair of each key object per entry and value type. Keys are told apart by
// object, not by text; what was written is remembered for the accumulator's lifetime.
class MOX_CORE_API WriteFirstReportsAccumulator : public ReportsAccumulator {
public:
    static std::shared_ptr<ReportsAccumulator> create();

protected:
    WriteFirstReportsAccumulator() = default;
    ~WriteFirstReportsAccumulator() = default;
};

} // namespace moxx
