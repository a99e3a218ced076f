/*
 * Writes an index list to a stream as its count in parentheses, then the comma-separated values in
 * brackets.
 */
#include "builtins/split/IndexListOutput.h"

namespace util {

std::ostream& operator<<(std::ostream& os, const std::vector<std::uint32_t>& indices) {
    os << "(" << indices.size() << ") ";
    if (indices.empty())
        return os << "[ ]";
    os << "[ ";
    for (std::size_t i = 0; i < indices.size(); ++i)
        os << (i == 0 ? "" : ", ") << indices[i];
    return os << " ]";
}

} // namespace util
