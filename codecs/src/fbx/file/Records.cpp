/*
 * Converts property values between integers and numbers, looks records up by name and picks the
 * binary or ASCII parser by the magic text.
 */
#include "fbx/file/Records.h"

#include <cstring>

namespace fbx {

double Property::asDouble() const {
    if (isNumber())
        return number;
    if (isInteger())
        return static_cast<double>(integer);
    return 0.0;
}

std::int64_t Property::asInteger() const {
    if (isInteger())
        return integer;
    // The bounds lie just inside int64's range, about 9.223e18 either way, because casting a
    // double beyond it is undefined; NaN fails both comparisons and gives 0.
    if (isNumber() && number >= -9.2e18 && number <= 9.2e18)
        return static_cast<std::int64_t>(number);
    return 0;
}

const Record* Record::child(std::string_view childName) const {
    for (const Record& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

const Record* Document::find(std::string_view name) const {
    for (const Record& r : records)
        if (r.name == name)
            return &r;
    return nullptr;
}

bool readDocument(const std::uint8_t* data, std::size_t size, Document& out, std::string& reason) {
    if (hasBinaryMagic(data, size))
        return readBinaryDocument(data, size, out, reason);
    return readAsciiDocument(data, size, out, reason);
}

} // namespace fbx
