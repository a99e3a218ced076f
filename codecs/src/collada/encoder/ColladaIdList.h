#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace collada {

// Unique NCNames, numbered as the writer library's IDList numbers them (the name converted by
// COLLADABU::Utils::checkNCName, then "_1", "_2", ... for repeats). IDList probes from "_1" on
// every repeat, which is quadratic in the thousands of equal node names of a city; this list
// remembers where the probing of each name stopped, which gives the same names.
class ColladaIdList {
public:
    std::string addId(const std::string& name);

private:
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, std::size_t> nextSuffix;
};

} // namespace collada
