#include "attributes/AttributablePayload.h"

#include "moxx/LogFormatter.h"
#include "util/ExceptionTranslator.h"

#include <stdexcept>

namespace {

using Type = mox::Attributable::PrimitiveType;
constexpr Type TYPE_UNDEFINED = mox::Attributable::PT_UNDEFINED;
constexpr Type TYPE_STRING = mox::Attributable::PT_STRING;
constexpr Type TYPE_FLOAT = mox::Attributable::PT_FLOAT;
constexpr Type TYPE_BOOL = mox::Attributable::PT_BOOL;
constexpr Type TYPE_INT = mox::Attributable::PT_INT;
constexpr Type TYPE_STRING_ARRAY = mox::Attributable::PT_STRING_ARRAY;
constexpr Type TYPE_FLOAT_ARRAY = mox::Attributable::PT_FLOAT_ARRAY;
constexpr Type TYPE_BOOL_ARRAY = mox::Attributable::PT_BOOL_ARRAY;
constexpr Type TYPE_INT_ARRAY = mox::Attributable::PT_INT_ARRAY;

void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

void setCount(std::size_t* count, std::size_t value) {
    if (count != nullptr)
        *count = value;
}

// Public scalar lookup: 23 and the empty value when the key is not of this kind.
template <typename Map, typename Value>
Value findScalar(const Map& map, const wchar_t* key, mox::Status* status, Value empty) {
    const auto it = map.find(std::wstring(key));
    if (it == map.end()) {
        setStatus(status, mox::STATUS_KEY_NOT_FOUND);
        return empty;
    }
    setStatus(status, mox::STATUS_OK);
    return it->second;
}

// Public array lookup: the element count, and null for an empty or missing array.
template <typename Result, typename Map>
const Result* findArray(const Map& map, const wchar_t* key, std::size_t* count, mox::Status* status) {
    const auto it = map.find(std::wstring(key));
    if (it == map.end()) {
        setCount(count, 0);
        setStatus(status, mox::STATUS_KEY_NOT_FOUND);
        return nullptr;
    }
    setCount(count, it->second.size());
    setStatus(status, mox::STATUS_OK);
    if (it->second.empty())
        return nullptr;
    return reinterpret_cast<const Result*>(it->second.data());
}

// Extension lookup: throws for a key that is not of this kind.
template <typename Map> const typename Map::mapped_type& findOrThrow(const Map& map, const std::wstring& key) {
    const auto it = map.find(key);
    if (it == map.end())
        throw std::invalid_argument("unknown key");
    return it->second;
}

template <typename T> std::vector<T> copyValues(const T* values, std::size_t count) {
    return std::vector<T>(values, values + count);
}

} // namespace

AttributablePayload::AttributablePayload() = default;

AttributablePayload::AttributablePayload(const AttributablePayload& other)
    : mox::Attributable(other), mox::AttributableSetter(other), moxx::Attributable(other), moxx::AttributableSetter(
                                                                                               other),
      keyTypes(other.keyTypes), bools(other.bools), boolArrays(other.boolArrays), ints(other.ints),
      intArrays(other.intArrays), floats(other.floats), floatArrays(other.floatArrays), strings(other.strings),
      stringArrays(other.stringArrays) {}

AttributablePayload::~AttributablePayload() = default;

// ---- views ------------------------------------------------------------------------------------

const PODStringVector<wchar_t>& AttributablePayload::keyListView() const {
    if (!keyList) {
        // Built aside and installed whole: a failure leaves no view, so the next call builds
        // again.
        auto view = std::make_unique<PODStringVector<wchar_t>>(keyTypes.size());
        for (const auto& entry : keyTypes)
            view->push_back(entry.first);
        keyList = std::move(view);
        builtKeyList.store(keyList.get(), std::memory_order_release);
    }
    return *keyList;
}

void AttributablePayload::retireKeyListView() {
    builtKeyList.store(nullptr, std::memory_order_release);
    if (keyList)
        retiredKeyLists.push_back(std::move(keyList));
}

void AttributablePayload::retireStringArray(const std::wstring& key) {
    const auto view = stringArrayViews.find(key);
    if (view == stringArrayViews.end())
        return;
    const auto array = stringArrays.find(key);
    // Reserve first so that the moves below cannot fail half-way.
    retiredStringArrayViews.reserve(retiredStringArrayViews.size() + 1);
    retiredStringArrays.reserve(retiredStringArrays.size() + 1);
    retiredStringArrayViews.push_back(std::move(view->second));
    stringArrayViews.erase(view);
    // Moving the vector keeps its elements where they are, so the retired view still points at
    // live texts.
    if (array != stringArrays.end())
        retiredStringArrays.push_back(std::move(array->second));
}

void AttributablePayload::replaceStringArray(const std::wstring& key, std::vector<std::wstring>&& values) {
    const auto it = stringArrays.find(key);
    if (it == stringArrays.end()) {
        stringArrays.emplace(key, std::move(values));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(viewLock);
        retireStringArray(key);
    }
    it->second = std::move(values);
}

void AttributablePayload::erase(const std::wstring& key) {
    const auto type = keyTypes.find(key);
    if (type == keyTypes.end())
        return;
    std::lock_guard<std::mutex> lock(viewLock);
    retireKeyListView();
    switch (type->second) {
    case TYPE_STRING: strings.erase(key); break;
    case TYPE_FLOAT: floats.erase(key); break;
    case TYPE_BOOL: bools.erase(key); break;
    case TYPE_INT: ints.erase(key); break;
    case TYPE_STRING_ARRAY:
        retireStringArray(key);
        stringArrays.erase(key);
        break;
    case TYPE_FLOAT_ARRAY: floatArrays.erase(key); break;
    case TYPE_BOOL_ARRAY: boolArrays.erase(key); break;
    case TYPE_INT_ARRAY: intArrays.erase(key); break;
    default: break;
    }
    keyTypes.erase(type);
}

// ---- registration and merge -------------------------------------------------------------------

bool AttributablePayload::claimKey(const wchar_t* key, std::int32_t type) {
    return claimKey(std::wstring(key), type);
}

bool AttributablePayload::claimKey(const std::wstring& key, std::int32_t type) {
    const auto it = keyTypes.find(key);
    if (it != keyTypes.end())
        return it->second == type;
    {
        // A new key outdates the key list; the next listing builds a new one.
        std::lock_guard<std::mutex> lock(viewLock);
        retireKeyListView();
    }
    keyTypes.emplace(key, type);
    return true;
}

mox::Status AttributablePayload::merge(const AttributablePayload& other, bool overwrite) {
    const moxx::Attributable& source = other;
    const moxx::Attributable& here = *this;
    // A reference into the other store's key list: it stays valid even when this is other,
    // since replaced lists are retired, not freed.
    const std::vector<std::wstring>& keys = source.getKeys();
    for (const std::wstring& key : keys) {
        const std::uint8_t otherType = source.getType(key);
        const std::uint8_t hereType = here.getType(key);
        if (hereType != TYPE_UNDEFINED && hereType != otherType && overwrite)
            erase(key);
        const mox::Status status = copyAttributeByType(key.c_str(), other, *this);
        if (status != mox::STATUS_OK) {
            moxx::LogError("AttributablePayload::merge: key '%1%' holds type %2% here") % key %
                static_cast<int>(here.getType(key));
            return status;
        }
    }
    return mox::STATUS_OK;
}

mox::Status copyAttributeByType(const wchar_t* key, const mox::Attributable& source, mox::AttributableSetter& target) {
    std::size_t count = 0;
    switch (source.getType(key)) {
    case TYPE_STRING: return target.setString(key, source.getString(key));
    case TYPE_FLOAT: return target.setFloat(key, source.getFloat(key));
    case TYPE_BOOL: return target.setBool(key, source.getBool(key));
    case TYPE_INT: return target.setInt(key, source.getInt(key));
    case TYPE_STRING_ARRAY: {
        const wchar_t* const* values = source.getStringArray(key, &count);
        return target.setStringArray(key, values, count);
    }
    case TYPE_FLOAT_ARRAY: {
        const double* values = source.getFloatArray(key, &count);
        return target.setFloatArray(key, values, count);
    }
    case TYPE_BOOL_ARRAY: {
        const bool* values = source.getBoolArray(key, &count);
        return target.setBoolArray(key, values, count);
    }
    case TYPE_INT_ARRAY: {
        const std::int32_t* values = source.getIntArray(key, &count);
        return target.setIntArray(key, values, count);
    }
    default: return mox::STATUS_UNSPECIFIED_ERROR;
    }
}

// ---- public getters ---------------------------------------------------------------------------

const wchar_t* const* AttributablePayload::getKeys(std::size_t* count, mox::Status* status) const {
    if (count == nullptr) {
        setStatus(status, mox::STATUS_UNSPECIFIED_ERROR);
        return nullptr;
    }
    try {
        // Many initial shapes share one map, and every worker lists its keys per shape: once the
        // list is built, it is read without the lock (a replaced list stays until the store dies).
        const PODStringVector<wchar_t>* view = builtKeyList.load(std::memory_order_acquire);
        if (view == nullptr) {
            std::lock_guard<std::mutex> lock(viewLock);
            view = &keyListView();
        }
        *count = view->size();
        setStatus(status, mox::STATUS_OK);
        return view->data();
    } catch (...) {
        *count = 0;
        util::translateException("AttributablePayload::getKeys", status);
        return nullptr;
    }
}

bool AttributablePayload::hasKey(const wchar_t* key, mox::Status* status) const {
    setStatus(status, mox::STATUS_OK);
    return keyTypes.find(std::wstring(key)) != keyTypes.end();
}

mox::Attributable::PrimitiveType AttributablePayload::getType(const wchar_t* key, mox::Status* status) const {
    const auto it = keyTypes.find(std::wstring(key));
    if (it == keyTypes.end()) {
        setStatus(status, mox::STATUS_KEY_NOT_FOUND);
        return TYPE_UNDEFINED;
    }
    setStatus(status, mox::STATUS_OK);
    return static_cast<Type>(it->second);
}

bool AttributablePayload::getBool(const wchar_t* key, mox::Status* status) const {
    return findScalar(bools, key, status, std::uint8_t(0)) == 1;
}

std::int32_t AttributablePayload::getInt(const wchar_t* key, mox::Status* status) const {
    return findScalar(ints, key, status, std::int32_t(0));
}

double AttributablePayload::getFloat(const wchar_t* key, mox::Status* status) const {
    return findScalar(floats, key, status, 0.0);
}

const wchar_t* AttributablePayload::getString(const wchar_t* key, mox::Status* status) const {
    const auto it = strings.find(std::wstring(key));
    if (it == strings.end()) {
        setStatus(status, mox::STATUS_KEY_NOT_FOUND);
        return nullptr;
    }
    setStatus(status, mox::STATUS_OK);
    return it->second.c_str();
}

const bool* AttributablePayload::getBoolArray(const wchar_t* key, std::size_t* count, mox::Status* status) const {
    return findArray<bool>(boolArrays, key, count, status);
}

const std::int32_t* AttributablePayload::getIntArray(const wchar_t* key, std::size_t* count,
                                                     mox::Status* status) const {
    return findArray<std::int32_t>(intArrays, key, count, status);
}

const double* AttributablePayload::getFloatArray(const wchar_t* key, std::size_t* count, mox::Status* status) const {
    return findArray<double>(floatArrays, key, count, status);
}

const wchar_t* const* AttributablePayload::getStringArray(const wchar_t* key, std::size_t* count,
                                                          mox::Status* status) const {
    std::lock_guard<std::mutex> lock(viewLock);
    const auto it = stringArrays.find(std::wstring(key));
    if (it == stringArrays.end()) {
        setCount(count, 0);
        setStatus(status, mox::STATUS_KEY_NOT_FOUND);
        return nullptr;
    }
    auto view = stringArrayViews.find(it->first);
    if (view == stringArrayViews.end()) {
        std::vector<const wchar_t*> pointers;
        pointers.reserve(it->second.size());
        for (const std::wstring& s : it->second)
            pointers.push_back(s.c_str());
        view = stringArrayViews.emplace(it->first, std::move(pointers)).first;
    }
    setCount(count, it->second.size());
    setStatus(status, mox::STATUS_OK);
    return view->second.empty() ? nullptr : view->second.data();
}

// ---- public setters ---------------------------------------------------------------------------

mox::Status AttributablePayload::setBool(const wchar_t* key, bool value) {
    try {
        if (!claimKey(key, TYPE_BOOL))
            return mox::STATUS_KEY_ALREADY_TAKEN;
        bools[std::wstring(key)] = value ? 1 : 0;
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("AttributablePayload::setBool");
    }
}

mox::Status AttributablePayload::setInt(const wchar_t* key, std::int32_t value) {
    try {
        if (!claimKey(key, TYPE_INT))
            return mox::STATUS_KEY_ALREADY_TAKEN;
        ints[std::wstring(key)] = value;
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("AttributablePayload::setInt");
    }
}

mox::Status AttributablePayload::setFloat(const wchar_t* key, double value) {
    try {
        if (!claimKey(key, TYPE_FLOAT))
            return mox::STATUS_KEY_ALREADY_TAKEN;
        floats[std::wstring(key)] = value;
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("AttributablePayload::setFloat");
    }
}

mox::Status AttributablePayload::setString(const wchar_t* key, const wchar_t* value) {
    try {
        // Copied before the key is registered: a null text fails without leaving a key that has
        // no value, and the value may be the stored text itself.
        std::wstring copy(value);
        if (!claimKey(key, TYPE_STRING))
            return mox::STATUS_KEY_ALREADY_TAKEN;
        strings[std::wstring(key)] = std::move(copy);
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("AttributablePayload::setString");
    }
}

// The array setters copy the values before they touch the store: a caller may pass the store's
// own arrays back in.

mox::Status AttributablePayload::setBoolArray(const wchar_t* key, const bool* values, std::size_t count) {
    try {
        if (!claimKey(key, TYPE_BOOL_ARRAY))
            return mox::STATUS_KEY_ALREADY_TAKEN;
        std::vector<std::uint8_t> copy(count);
        for (std::size_t i = 0; i < count; ++i)
            copy[i] = values[i] ? 1 : 0;
        boolArrays[std::wstring(key)] = std::move(copy);
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("AttributablePayload::setBoolArray");
    }
}

mox::Status AttributablePayload::setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) {
    try {
        if (!claimKey(key, TYPE_INT_ARRAY))
            return mox::STATUS_KEY_ALREADY_TAKEN;
        auto copy = copyValues(values, count);
        intArrays[std::wstring(key)] = std::move(copy);
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("AttributablePayload::setIntArray");
    }
}

mox::Status AttributablePayload::setFloatArray(const wchar_t* key, const double* values, std::size_t count) {
    try {
        if (!claimKey(key, TYPE_FLOAT_ARRAY))
            return mox::STATUS_KEY_ALREADY_TAKEN;
        auto copy = copyValues(values, count);
        floatArrays[std::wstring(key)] = std::move(copy);
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("AttributablePayload::setFloatArray");
    }
}

mox::Status AttributablePayload::setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) {
    try {
        std::vector<std::wstring> copy;
        copy.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            copy.emplace_back(values[i]);
        if (!claimKey(key, TYPE_STRING_ARRAY))
            return mox::STATUS_KEY_ALREADY_TAKEN;
        replaceStringArray(std::wstring(key), std::move(copy));
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("AttributablePayload::setStringArray");
    }
}

// ---- extension getters ------------------------------------------------------------------------

const std::vector<std::wstring>& AttributablePayload::getKeys() const {
    std::lock_guard<std::mutex> lock(viewLock);
    return keyListView().getStrings();
}

bool AttributablePayload::hasKey(const std::wstring& key) const {
    return keyTypes.find(key) != keyTypes.end();
}

std::uint8_t AttributablePayload::getType(const std::wstring& key) const {
    const auto it = keyTypes.find(key);
    return it == keyTypes.end() ? moxx::Attributable::PT_UNDEFINED : static_cast<std::uint8_t>(it->second);
}

std::uint8_t AttributablePayload::getBool(const std::wstring& key) const {
    return findOrThrow(bools, key);
}

std::int32_t AttributablePayload::getInt(const std::wstring& key) const {
    return findOrThrow(ints, key);
}

double AttributablePayload::getFloat(const std::wstring& key) const {
    return findOrThrow(floats, key);
}

const std::wstring& AttributablePayload::getString(const std::wstring& key) const {
    return findOrThrow(strings, key);
}

const std::vector<std::uint8_t>& AttributablePayload::getBoolArray(const std::wstring& key) const {
    return findOrThrow(boolArrays, key);
}

const std::vector<std::int32_t>& AttributablePayload::getIntArray(const std::wstring& key) const {
    return findOrThrow(intArrays, key);
}

const std::vector<double>& AttributablePayload::getFloatArray(const std::wstring& key) const {
    return findOrThrow(floatArrays, key);
}

const std::vector<std::wstring>& AttributablePayload::getStringArray(const std::wstring& key) const {
    return findOrThrow(stringArrays, key);
}

void* AttributablePayload::getBlindData(const std::wstring&) const {
    throw std::runtime_error("blind data not supported");
}

// ---- extension setters ------------------------------------------------------------------------

namespace {

void claimOrThrow(AttributablePayload& payload, const std::wstring& key, std::int32_t type) {
    if (!payload.claimKey(key, type))
        throw std::invalid_argument("key already in use");
}

} // namespace

void AttributablePayload::setBool(const std::wstring& key, std::uint8_t value) {
    claimOrThrow(*this, key, TYPE_BOOL);
    bools[key] = value;
}

void AttributablePayload::setInt(const std::wstring& key, std::int32_t value) {
    claimOrThrow(*this, key, TYPE_INT);
    ints[key] = value;
}

void AttributablePayload::setFloat(const std::wstring& key, double value) {
    claimOrThrow(*this, key, TYPE_FLOAT);
    floats[key] = value;
}

void AttributablePayload::setString(const std::wstring& key, const std::wstring& value) {
    claimOrThrow(*this, key, TYPE_STRING);
    strings[key] = value;
}

void AttributablePayload::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) {
    claimOrThrow(*this, key, TYPE_BOOL_ARRAY);
    boolArrays[key] = values;
}

void AttributablePayload::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) {
    claimOrThrow(*this, key, TYPE_INT_ARRAY);
    intArrays[key] = values;
}

void AttributablePayload::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    claimOrThrow(*this, key, TYPE_FLOAT_ARRAY);
    floatArrays[key] = values;
}

void AttributablePayload::setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) {
    claimOrThrow(*this, key, TYPE_STRING_ARRAY);
    std::vector<std::wstring> copy(values);
    replaceStringArray(key, std::move(copy));
}

void AttributablePayload::setBlindData(const std::wstring&, void*) {
    throw std::runtime_error("blind data not supported");
}
