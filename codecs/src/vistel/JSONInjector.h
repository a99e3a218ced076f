#pragma once

#include "vistel/VistelJson.h"

#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
}

// User JSON blocks from a string-array option of (section name, JSON text) pairs, spliced into
// the named sections of the scene document as members of the object being written there.
class JSONInjector {
public:
    virtual ~JSONInjector() = default;

    // Nothing is registered for a missing option or an odd number of elements; a block that does
    // not parse is dropped with a warning; a later block of the same name replaces the earlier.
    void parseBlocks(const mox::AttributeMap* options, const std::wstring& key);
    // The members of the block of that name; an array block writes nothing (warned about).
    void inject(VistelWriter& writer, const std::string& section) const;

private:
    std::map<std::string, std::unique_ptr<rapidjson::Document>> blocks;
};
