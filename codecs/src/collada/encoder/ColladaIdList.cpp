/*
 * Finds a free id by trying numbered suffixes against all ids handed out so far.
 */
#include "collada/encoder/ColladaIdList.h"

#include <COLLADABUUtils.h>

namespace collada {

std::string ColladaIdList::addId(const std::string& name) {
    const std::string converted = COLLADABU::Utils::checkNCName(name);
    if (taken.insert(converted).second)
        return converted;
    std::size_t& suffix = nextSuffix.try_emplace(converted, 1).first->second;
    std::string candidate = converted + "_" + std::to_string(suffix);
    // A candidate may be taken as a name itself: A_1, A, A gives A_1, A, A_2.
    while (!taken.insert(candidate).second)
        candidate = converted + "_" + std::to_string(++suffix);
    ++suffix;
    return candidate;
}

} // namespace collada
