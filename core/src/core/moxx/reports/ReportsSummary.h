#pragma once

#include "moxx/Reports.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// Summaries that replace the entries of a reports map by counts, sums, averages, minima and
// maxima per key text. Summary pairs get new key texts (key + suffix); key texts and string
// values are ordered by code unit.
class Summary {
public:
    virtual ~Summary();

    // A new Reports holding only the summary pairs of `reports` (never empty).
    virtual std::shared_ptr<moxx::Reports> summarize(const std::shared_ptr<moxx::Reports>& reports) const = 0;

    // Summarises every entry of `in`, in key order; an entry already in `out` gets the summary
    // appended, otherwise the summary becomes the entry.
    void apply(const moxx::ReportsMap& in, moxx::ReportsMap& out) const;
};

// Per key text, the number of pairs of all three lists, as the float pair (key + "_n", count).
class Cardinality : public Summary {
public:
    std::shared_ptr<moxx::Reports> summarize(const std::shared_ptr<moxx::Reports>& reports) const override;
};

// Computes the values of one key text and writes its summary pairs. The list that first holds
// a key text (floats, then bools, then strings) chooses its handler; values of the other types
// reach the add operations that the handler does not override, which ignore them.
class Handler {
public:
    virtual ~Handler();
    virtual void addString(const std::wstring& value);
    virtual void addBool(bool value);
    virtual void addFloat(double value);
    virtual void write(const std::wstring& key, moxx::Reports& out) const = 0;
};

using HandlerMap = std::map<std::wstring, std::unique_ptr<Handler>>;

// A summary computed by one handler per key text, written in key-text order.
class HandlerSummary : public Summary {
public:
    std::shared_ptr<moxx::Reports> summarize(const std::shared_ptr<moxx::Reports>& reports) const override;
    // The handlers of every key text of `reports`, fed with all its values.
    virtual HandlerMap createHandlers(const moxx::Reports& reports) const = 0;

protected:
    virtual std::unique_ptr<Handler> createFloatHandler() const = 0;
    virtual std::unique_ptr<Handler> createBoolHandler() const = 0;
    virtual std::unique_ptr<Handler> createStringHandler() const = 0;
    HandlerMap feedHandlers(const moxx::Reports& reports) const;
};

// Sums under the key text itself (suffix empty): floats added, bools or-ed, the first string.
class Sum : public HandlerSummary {
public:
    template <typename T> class GeneralSum : public virtual Handler {
    public:
        explicit GeneralSum(const std::wstring& suffix) : suffix(suffix) {}
        virtual T getSum() const = 0;

    protected:
        std::wstring suffix;
    };

    class FloatSum : public GeneralSum<double> {
    public:
        explicit FloatSum(const std::wstring& suffix) : GeneralSum<double>(suffix) {}
        void addFloat(double value) override;
        double getSum() const override { return sum; }
        void write(const std::wstring& key, moxx::Reports& out) const override;

    protected:
        double sum = 0.0;
    };

    class BoolSum : public GeneralSum<bool> {
    public:
        explicit BoolSum(const std::wstring& suffix) : GeneralSum<bool>(suffix) {}
        void addBool(bool value) override;
        bool getSum() const override { return trues > 0; }
        void write(const std::wstring& key, moxx::Reports& out) const override;

    protected:
        std::uint64_t trues = 0;
    };

    class StringSum : public GeneralSum<moxx::Reports::StringValue> {
    public:
        explicit StringSum(const std::wstring& suffix) : GeneralSum<moxx::Reports::StringValue>(suffix) {}
        void addString(const std::wstring& value) override;
        moxx::Reports::StringValue getSum() const override { return value; }
        void write(const std::wstring& key, moxx::Reports& out) const override;

    private:
        moxx::Reports::StringValue value;
    };

    HandlerMap createHandlers(const moxx::Reports& reports) const override;

protected:
    std::unique_ptr<Handler> createFloatHandler() const override;
    std::unique_ptr<Handler> createBoolHandler() const override;
    std::unique_ptr<Handler> createStringHandler() const override;
};

// Sums under key + "_sum" followed by averages under key + "_avg".
class AvgSum : public Sum {
public:
    template <typename T> class Average : public virtual Handler {
    public:
        virtual T getAverage() const = 0;
    };

    class Counter {
    public:
        virtual ~Counter();
        void increment() { ++count; }

    protected:
        std::uint64_t count = 0;
    };

    class FloatAvgSum : public Sum::FloatSum, public Average<double>, public Counter {
    public:
        FloatAvgSum();
        void addFloat(double value) override;
        double getAverage() const override;
        void write(const std::wstring& key, moxx::Reports& out) const override;
    };

    // The average of bools is true when at least half of the values are.
    class BoolAvgSum : public Sum::BoolSum, public Average<bool>, public Counter {
    public:
        BoolAvgSum();
        void addBool(bool value) override;
        bool getAverage() const override;
        void write(const std::wstring& key, moxx::Reports& out) const override;
    };

    class StringAvgSum : public Sum::StringSum, public Average<moxx::Reports::StringValue> {
    public:
        StringAvgSum();
        moxx::Reports::StringValue getAverage() const override { return getSum(); }
        void write(const std::wstring& key, moxx::Reports& out) const override;
    };

    HandlerMap createHandlers(const moxx::Reports& reports) const override;

protected:
    std::unique_ptr<Handler> createFloatHandler() const override;
    std::unique_ptr<Handler> createBoolHandler() const override;
    std::unique_ptr<Handler> createStringHandler() const override;
};

// Minimum under key + "_min", then maximum under key + "_max".
class MinMax : public HandlerSummary {
public:
    class FloatMinMaxer : public Handler {
    public:
        void addFloat(double value) override;
        void write(const std::wstring& key, moxx::Reports& out) const override;

    private:
        double minimum = 1.7976931348623157e308;
        double maximum = -1.7976931348623157e308;
    };

    class BoolMinMaxer : public Handler {
    public:
        void addBool(bool value) override;
        void write(const std::wstring& key, moxx::Reports& out) const override;

    private:
        bool minimum = true;
        bool maximum = false;
    };

    // An empty minimum or maximum counts as not yet set.
    class StringMinMaxer : public Handler {
    public:
        void addString(const std::wstring& value) override;
        void write(const std::wstring& key, moxx::Reports& out) const override;

    private:
        std::wstring minimum;
        std::wstring maximum;
    };

    HandlerMap createHandlers(const moxx::Reports& reports) const override;

protected:
    std::unique_ptr<Handler> createFloatHandler() const override;
    std::unique_ptr<Handler> createBoolHandler() const override;
    std::unique_ptr<Handler> createStringHandler() const override;
};
