#pragma once

#include "moxx/ReportsAccumulator.h"

#include <map>
#include <set>

// The appending accumulator; the sum and summarizing accumulators are appending ones with their
// own finalize.
class AppendingReportsAccumulatorImpl : public moxx::AppendingReportsAccumulator {
public:
    AppendingReportsAccumulatorImpl();
    virtual ~AppendingReportsAccumulatorImpl();
    void add(moxx::ReportsMap& map, std::uint32_t key, const std::shared_ptr<moxx::Reports>& reports) override;
    void finalize(moxx::ReportsMap& map) override;
};

class SumReportsAccumulatorImpl : public AppendingReportsAccumulatorImpl {
public:
    ~SumReportsAccumulatorImpl() override;
    void finalize(moxx::ReportsMap& map) override;
};

class SummarizingReportsAccumulatorImpl : public AppendingReportsAccumulatorImpl {
public:
    ~SummarizingReportsAccumulatorImpl() override;
    void finalize(moxx::ReportsMap& map) override;
};

class WriteFirstReportsAccumulatorImpl : public moxx::WriteFirstReportsAccumulator {
public:
    WriteFirstReportsAccumulatorImpl();
    virtual ~WriteFirstReportsAccumulatorImpl();
    void add(moxx::ReportsMap& map, std::uint32_t key, const std::shared_ptr<moxx::Reports>& reports) override;
    void finalize(moxx::ReportsMap& map) override;

private:
    // Per map entry key, the key objects already written, compared by address. Holding them
    // keeps an address from being reused by another key object.
    using Registry = std::map<std::uint32_t, std::set<moxx::Reports::Key>>;
    Registry writtenBools;
    Registry writtenFloats;
    Registry writtenStrings;
};
