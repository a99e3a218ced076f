#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox

// Typed array reads of option maps and initial-shape attributes: false (out emptied) when the key
// is absent or holds another kind.
namespace vistel {

bool readStringArray(const mox::AttributeMap* map, const std::wstring& key, std::vector<std::wstring>& out);
bool readBoolArray(const mox::AttributeMap* map, const std::wstring& key, std::vector<bool>& out);
bool readIntArray(const mox::AttributeMap* map, const std::wstring& key, std::vector<std::int32_t>& out);
bool readFloatArray(const mox::AttributeMap* map, const std::wstring& key, std::vector<double>& out);

void setStringArray(mox::AttributeMapBuilder& builder, const std::wstring& key,
                    const std::vector<std::wstring>& values);

// Writes what set writes into the builder also over keys that hold another kind there (a plain
// setter refuses those).
void overwrite(mox::AttributeMapBuilder& builder, const std::function<void(mox::AttributeMapBuilder&)>& set);

} // namespace vistel
