#pragma once

#include "mox/API.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace moxx {

// The report values that rules attached to shapes: bool, float and string pairs under shared,
// immutable key texts, each list in the order of reporting. Keys may repeat within a list and
// across lists; nothing is merged. Copies share the key and string-value objects.
class MOX_CORE_API Reports {
public:
    using Key = std::shared_ptr<const std::wstring>;
    using StringValue = std::shared_ptr<const std::wstring>;
    using BoolReports = std::vector<std::pair<Key, bool>>;
    using FloatReports = std::vector<std::pair<Key, double>>;
    using StringReports = std::vector<std::pair<Key, StringValue>>;

    Reports();
    Reports(const BoolReports& bools, const FloatReports& floats, const StringReports& strings);
    Reports(const Reports& other);
    Reports(Reports&& other) noexcept;
    Reports& operator=(const Reports& other);
    Reports& operator=(Reports&& other) noexcept;
    ~Reports();

    // Appends the other object's bools, floats and strings to the lists of the same type, in
    // their order; an empty pointer changes nothing. Appending an object to itself doubles it.
    void append(const std::shared_ptr<Reports>& other);

    BoolReports bools;
    FloatReports floats;
    StringReports strings;
};

// Reports by entry key: a leaf shape id, a shape id, or 0 for a whole initial shape, as the
// reporting strategy that fills the map decides.
using ReportsMap = std::map<std::uint32_t, std::shared_ptr<Reports>>;

} // namespace moxx
