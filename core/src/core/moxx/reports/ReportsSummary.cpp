/*
 * Condenses the reports of each map entry into one value or a few per key text, such as a count,
 * sum, average, minimum or maximum. Summary::apply walks the input map and merges each result into
 * the output, so several summaries can fill the same output in turn. Cardinality counts directly;
 * the others go through HandlerSummary, which makes one handler per key text, feeds it the values
 * and lets it write its results. Sum, AvgSum and MinMax differ only in the handlers they create.
 * Keys are grouped by text here, not by key object.
 */
#include "core/moxx/reports/ReportsSummary.h"

namespace {

using moxx::Reports;

Reports::Key keyWithSuffix(const std::wstring& key, const std::wstring& suffix) {
    return std::make_shared<const std::wstring>(key + suffix);
}

// A null text becomes an empty one, so the written value is never null.
Reports::StringValue copyOf(const Reports::StringValue& value) {
    return std::make_shared<const std::wstring>(value ? *value : std::wstring());
}

Reports::StringValue copyOf(const std::wstring& value) {
    return std::make_shared<const std::wstring>(value);
}

// The handler of a key text, made by `make` when the key text has none yet.
template <typename Make> Handler& handlerOf(HandlerMap& handlers, const Reports::Key& key, Make make) {
    // The first value of a key text decides the handler's type, and later values of that text go
    // to the same handler whatever their own type.
    auto it = handlers.find(*key);
    if (it == handlers.end())
        it = handlers.emplace(*key, make()).first;
    return *it->second;
}

} // namespace

Summary::~Summary() = default;

// The output must be a different map from the input, or a summary would be appended to the reports
// it was made from.
void Summary::apply(const moxx::ReportsMap& in, moxx::ReportsMap& out) const {
    for (const auto& [key, reports] : in) {
        // A caller's map may hold an empty entry; it summarises like an empty Reports.
        std::shared_ptr<Reports> summary = summarize(reports ? reports : std::make_shared<Reports>());
        auto it = out.find(key);
        // A null entry in the output is replaced like a missing one; otherwise this summary
        // follows those already there.
        if (it == out.end() || !it->second)
            out[key] = summary;
        else
            it->second->append(summary);
    }
}

// Counts values of all three types together: a key text with two floats and one string gives 3
// under the suffix _n. The results come out in the order of the key texts, not of the reports.
std::shared_ptr<Reports> Cardinality::summarize(const std::shared_ptr<Reports>& reports) const {
    std::map<std::wstring, std::uint64_t> counts;
    for (const auto& pair : reports->bools)
        ++counts[*pair.first];
    for (const auto& pair : reports->floats)
        ++counts[*pair.first];
    for (const auto& pair : reports->strings)
        ++counts[*pair.first];
    auto result = std::make_shared<Reports>();
    result->floats.reserve(counts.size());
    for (const auto& [key, count] : counts)
        result->floats.emplace_back(keyWithSuffix(key, L"_n"), static_cast<double>(count));
    return result;
}

// The empty defaults let a handler ignore values of a type it does not override.
Handler::~Handler() = default;
void Handler::addString(const std::wstring&) {}
void Handler::addBool(bool) {}
void Handler::addFloat(double) {}

std::shared_ptr<Reports> HandlerSummary::summarize(const std::shared_ptr<Reports>& reports) const {
    const HandlerMap handlers = createHandlers(*reports);
    auto result = std::make_shared<Reports>();
    for (const auto& [key, handler] : handlers)
        handler->write(key, *result);
    return result;
}

// Floats go first, then bools, then strings, and this order settles mixed keys. If a text occurs
// as both float and bool, its handler is the float one and the bool is passed to that handler's
// addBool. The create functions are virtual, which is how each summary supplies its own handlers.
HandlerMap HandlerSummary::feedHandlers(const Reports& reports) const {
    HandlerMap handlers;
    for (const auto& pair : reports.floats)
        handlerOf(handlers, pair.first, [this] { return createFloatHandler(); }).addFloat(pair.second);
    for (const auto& pair : reports.bools)
        handlerOf(handlers, pair.first, [this] { return createBoolHandler(); }).addBool(pair.second);
    // A null string is fed as an empty text, so it still counts as a received value.
    for (const auto& pair : reports.strings)
        handlerOf(handlers, pair.first, [this] {
            return createStringHandler();
        }).addString(pair.second ? *pair.second : std::wstring());
    return handlers;
}

// Sum

void Sum::FloatSum::addFloat(double value) {
    sum += value;
}

void Sum::FloatSum::write(const std::wstring& key, Reports& out) const {
    out.floats.emplace_back(keyWithSuffix(key, suffix), sum);
}

// Only true values are counted here.
void Sum::BoolSum::addBool(bool value) {
    if (value)
        ++trues;
}

void Sum::BoolSum::write(const std::wstring& key, Reports& out) const {
    out.bools.emplace_back(keyWithSuffix(key, suffix), getSum());
}

// Texts are not joined; the first one received is kept. An empty first text also stays, because
// the test is for a null pointer, not for an empty text.
void Sum::StringSum::addString(const std::wstring& received) {
    if (!value)
        value = copyOf(received);
}

void Sum::StringSum::write(const std::wstring& key, Reports& out) const {
    out.strings.emplace_back(keyWithSuffix(key, suffix), copyOf(value));
}

HandlerMap Sum::createHandlers(const Reports& reports) const {
    return feedHandlers(reports);
}

std::unique_ptr<Handler> Sum::createFloatHandler() const {
    return std::make_unique<FloatSum>(L"");
}

std::unique_ptr<Handler> Sum::createBoolHandler() const {
    return std::make_unique<BoolSum>(L"");
}

std::unique_ptr<Handler> Sum::createStringHandler() const {
    return std::make_unique<StringSum>(L"");
}

// AvgSum

AvgSum::Counter::~Counter() = default;

AvgSum::FloatAvgSum::FloatAvgSum() : Sum::FloatSum(L"_sum") {}

void AvgSum::FloatAvgSum::addFloat(double value) {
    Sum::FloatSum::addFloat(value);
    increment();
}

// A handler is made only when a value is about to be added, so a float key has at least one value
// behind its average. A sum of 6 over a count of 4 gives 1.5.
double AvgSum::FloatAvgSum::getAverage() const {
    return sum / static_cast<double>(count);
}

// The base class writes the sum first, so a key "h" yields h_sum followed by h_avg.
void AvgSum::FloatAvgSum::write(const std::wstring& key, Reports& out) const {
    Sum::FloatSum::write(key, out);
    out.floats.emplace_back(keyWithSuffix(key, L"_avg"), getAverage());
}

AvgSum::BoolAvgSum::BoolAvgSum() : Sum::BoolSum(L"_sum") {}

void AvgSum::BoolAvgSum::addBool(bool value) {
    Sum::BoolSum::addBool(value);
    increment();
}

// The majority decides and a tie counts as true: 2 trues of 4 give 4 >= 4, true; 1 of 3 gives 2 >=
// 3, false. Doubling avoids the rounding of an integer division.
bool AvgSum::BoolAvgSum::getAverage() const {
    return 2 * trues >= count;
}

void AvgSum::BoolAvgSum::write(const std::wstring& key, Reports& out) const {
    Sum::BoolSum::write(key, out);
    out.bools.emplace_back(keyWithSuffix(key, L"_avg"), getAverage());
}

AvgSum::StringAvgSum::StringAvgSum() : Sum::StringSum(L"_sum") {}

void AvgSum::StringAvgSum::write(const std::wstring& key, Reports& out) const {
    Sum::StringSum::write(key, out);
    out.strings.emplace_back(keyWithSuffix(key, L"_avg"), copyOf(getAverage()));
}

HandlerMap AvgSum::createHandlers(const Reports& reports) const {
    return feedHandlers(reports);
}

std::unique_ptr<Handler> AvgSum::createFloatHandler() const {
    return std::make_unique<FloatAvgSum>();
}

std::unique_ptr<Handler> AvgSum::createBoolHandler() const {
    return std::make_unique<BoolAvgSum>();
}

std::unique_ptr<Handler> AvgSum::createStringHandler() const {
    return std::make_unique<StringAvgSum>();
}

// MinMax

void MinMax::FloatMinMaxer::addFloat(double value) {
    // Comparisons with NaN are false: NaN never becomes a minimum or maximum.
    if (value < minimum)
        minimum = value;
    // Not an else branch, because a single first value may have to set both bounds.
    if (value > maximum)
        maximum = value;
}

// If a key received nothing but NaN, the bounds written are the ones the handler started with.
void MinMax::FloatMinMaxer::write(const std::wstring& key, Reports& out) const {
    out.floats.emplace_back(keyWithSuffix(key, L"_min"), minimum);
    out.floats.emplace_back(keyWithSuffix(key, L"_max"), maximum);
}

// The minimum is a running "and", the maximum a running "or": one false makes the minimum false,
// one true makes the maximum true.
void MinMax::BoolMinMaxer::addBool(bool value) {
    minimum = minimum && value;
    maximum = maximum || value;
}

void MinMax::BoolMinMaxer::write(const std::wstring& key, Reports& out) const {
    out.bools.emplace_back(keyWithSuffix(key, L"_min"), minimum);
    out.bools.emplace_back(keyWithSuffix(key, L"_max"), maximum);
}

// The first text seeds both bounds, and later ones are compared by character code, not by locale.
// "b", "a", "c" give the minimum "a" and the maximum "c".
void MinMax::StringMinMaxer::addString(const std::wstring& value) {
    if (minimum.empty())
        minimum = value;
    if (maximum.empty())
        maximum = value;
    if (value < minimum)
        minimum = value;
    if (maximum < value)
        maximum = value;
}

void MinMax::StringMinMaxer::write(const std::wstring& key, Reports& out) const {
    out.strings.emplace_back(keyWithSuffix(key, L"_min"), copyOf(minimum));
    out.strings.emplace_back(keyWithSuffix(key, L"_max"), copyOf(maximum));
}

// The same feeding as in the other summaries; only the create functions below make the difference.
HandlerMap MinMax::createHandlers(const Reports& reports) const {
    return feedHandlers(reports);
}

std::unique_ptr<Handler> MinMax::createFloatHandler() const {
    return std::make_unique<FloatMinMaxer>();
}

std::unique_ptr<Handler> MinMax::createBoolHandler() const {
    return std::make_unique<BoolMinMaxer>();
}

std::unique_ptr<Handler> MinMax::createStringHandler() const {
    return std::make_unique<StringMinMaxer>();
}
