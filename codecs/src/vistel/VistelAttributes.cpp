/*
 * Typed access to attribute maps in which the kind of a value is tested before it is fetched. The
 * bool, int and float readers hand one shared template a lambda with the matching getter, while
 * strings have a loop of their own because their elements can be null. On the write side, a vector
 * of strings is passed as an array of pointers, and a forced write goes through a second builder
 * that is merged into the first.
 */
#include "vistel/VistelAttributes.h"

#include "mox/AttributeMap.h"
#include "moxx/MOXUtils.h"

namespace vistel {

namespace {

// A null map counts as holding nothing, so the readers can be called without a map.
bool hasType(const mox::AttributeMap* map, const std::wstring& key, mox::Attributable::PrimitiveType type) {
    return map != nullptr && map->getType(key.c_str()) == type;
}

template <typename Out, typename Get>
bool readArray(const mox::AttributeMap* map, const std::wstring& key, mox::Attributable::PrimitiveType type, Out& out,
               Get get) {
    // Emptied before the first test, so a failed read never leaves the caller's earlier values
    // behind.
    out.clear();
    if (!hasType(map, key, type))
        return false;
    std::size_t count = 0;
    mox::Status status = mox::STATUS_OK;
    const auto* values = get(key.c_str(), &count, &status);
    // A failing status also gives false, even though the kind matched.
    if (status != mox::STATUS_OK)
        return false;
    // A null array with a good status reads as an empty one, and the result is still true.
    for (std::size_t i = 0; values != nullptr && i < count; ++i)
        out.push_back(values[i]);
    return true;
}

} // namespace

bool readStringArray(const mox::AttributeMap* map, const std::wstring& key, std::vector<std::wstring>& out) {
    out.clear();
    if (!hasType(map, key, mox::Attributable::PT_STRING_ARRAY))
        return false;
    std::size_t count = 0;
    mox::Status status = mox::STATUS_OK;
    const wchar_t* const* values = map->getStringArray(key.c_str(), &count, &status);
    if (status != mox::STATUS_OK)
        return false;
    // A null element becomes an empty string instead of being dropped, so later elements keep
    // their positions.
    for (std::size_t i = 0; values != nullptr && i < count; ++i)
        out.emplace_back(values[i] != nullptr ? values[i] : L"");
    return true;
}

bool readBoolArray(const mox::AttributeMap* map, const std::wstring& key, std::vector<bool>& out) {
    return readArray(map, key, mox::Attributable::PT_BOOL_ARRAY, out,
                     [map](const wchar_t* k, std::size_t* n, mox::Status* s) { return map->getBoolArray(k, n, s); });
}

bool readIntArray(const mox::AttributeMap* map, const std::wstring& key, std::vector<std::int32_t>& out) {
    return readArray(map, key, mox::Attributable::PT_INT_ARRAY, out,
                     [map](const wchar_t* k, std::size_t* n, mox::Status* s) { return map->getIntArray(k, n, s); });
}

bool readFloatArray(const mox::AttributeMap* map, const std::wstring& key, std::vector<double>& out) {
    return readArray(map, key, mox::Attributable::PT_FLOAT_ARRAY, out,
                     [map](const wchar_t* k, std::size_t* n, mox::Status* s) { return map->getFloatArray(k, n, s); });
}

void setStringArray(mox::AttributeMapBuilder& builder, const std::wstring& key,
                    const std::vector<std::wstring>& values) {
    // The pointers borrow from values, which stays unchanged until the builder has been called.
    std::vector<const wchar_t*> texts;
    texts.reserve(values.size());
    for (const std::wstring& v : values)
        texts.push_back(v.c_str());
    builder.setStringArray(key.c_str(), texts.data(), texts.size());
}

void overwrite(mox::AttributeMapBuilder& builder, const std::function<void(mox::AttributeMapBuilder&)>& set) {
    // A fresh builder holds no keys yet, so set meets no value of another kind there. The merge
    // with true then replaces what the target builder holds under those keys.
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> corrections(mox::AttributeMapBuilder::create());
    set(*corrections);
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> map(corrections->createAttributeMap());
    builder.mergeFromAttributeMap(map.get(), true);
}

} // namespace vistel
