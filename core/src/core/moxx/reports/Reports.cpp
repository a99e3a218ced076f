#include "moxx/Reports.h"

namespace moxx {

namespace {

// Appends a copy of `from` so that a list appended to itself is doubled, not read while it grows.
template <typename List> void appendList(List& to, const List& from) {
    if (&to == &from) {
        const List copy(from);
        to.insert(to.end(), copy.begin(), copy.end());
    } else {
        to.insert(to.end(), from.begin(), from.end());
    }
}

} // namespace

Reports::Reports() = default;

Reports::Reports(const BoolReports& bools, const FloatReports& floats, const StringReports& strings)
    : bools(bools), floats(floats), strings(strings) {}

Reports::Reports(const Reports& other) = default;
Reports::Reports(Reports&& other) noexcept = default;
Reports& Reports::operator=(const Reports& other) = default;
Reports& Reports::operator=(Reports&& other) noexcept {
    // A self-move would empty the lists.
    if (this != &other) {
        bools = std::move(other.bools);
        floats = std::move(other.floats);
        strings = std::move(other.strings);
        other.bools.clear();
        other.floats.clear();
        other.strings.clear();
    }
    return *this;
}
Reports::~Reports() = default;

void Reports::append(const std::shared_ptr<Reports>& other) {
    if (!other)
        return;
    appendList(bools, other->bools);
    appendList(floats, other->floats);
    appendList(strings, other->strings);
}

} // namespace moxx
