/*
 * Reads the groups in one pass and writes the result in a second. The map gathers the holes of
 * each outer face, while a separate list remembers the order of first appearance, which the map's
 * sorted keys would lose.
 */
#include "util/mesh/HoleListSanitizer.h"

#include <algorithm>
#include <map>

namespace util {

void sanitizeHoleList(const std::uint32_t* values, std::size_t count, std::size_t faceCount,
                      std::vector<std::uint32_t>& out) {
    constexpr std::uint32_t END = 0xFFFFFFFFu;
    out.clear();
    if (values == nullptr || count < 2 || values[count - 1] != END)
        return;
    std::vector<std::uint32_t> order;
    std::map<std::uint32_t, std::vector<std::uint32_t>> holesOf;
    std::size_t i = 0;
    while (i < count) {
        const std::uint32_t outer = values[i++];
        // A stray terminator where a group would start ends no group: the next value is the outer face.
        if (outer == END)
            continue;
        const bool keep = outer < faceCount;
        if (keep && holesOf.find(outer) == holesOf.end()) {
            order.push_back(outer);
            holesOf[outer];
        }
        // The holes of a rejected outer face are still read here, otherwise the first of them
        // would be taken for the next outer face.
        for (; i < count && values[i] != END; ++i) {
            const std::uint32_t hole = values[i];
            if (!keep || hole >= faceCount || hole == outer)
                continue;
            std::vector<std::uint32_t>& list = holesOf[outer];
            if (std::find(list.begin(), list.end(), hole) == list.end())
                list.push_back(hole);
        }
        ++i;
    }
    // With faceCount 5, the values 3 1 END 0 END 3 1 2 END become 3 1 2 END.
    for (std::uint32_t outer : order) {
        const std::vector<std::uint32_t>& list = holesOf[outer];
        if (list.empty())
            continue;
        out.push_back(outer);
        out.insert(out.end(), list.begin(), list.end());
        out.push_back(END);
    }
}

} // namespace util
