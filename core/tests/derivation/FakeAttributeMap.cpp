/*
 * Answers attribute reads from a list of entries that the chained setters append one by one. A
 * read goes through find(), a linear search that also sets the status, and then returns the field
 * that belongs to the called getter, whatever type the entry was given. Reading a number entry
 * with getInt therefore gives 0 with an OK status. Returned pointers lead into the entries or into
 * buffers the map owns, so callers free nothing. Adding an entry can move the others, so key and
 * string pointers taken earlier may dangle.
 */
#include "FakeAttributeMap.h"

namespace derivationtest {

// Does not check for a duplicate key: getKeys lists both entries, while lookups stop at the first
// one added.
FakeAttributeMap& FakeAttributeMap::add(Entry e) {
    entries.push_back(std::move(e));
    return *this;
}

FakeAttributeMap& FakeAttributeMap::boolean(const std::wstring& key, bool v) {
    Entry e{key, PT_BOOL};
    e.b = v;
    return add(std::move(e));
}
FakeAttributeMap& FakeAttributeMap::integer(const std::wstring& key, std::int32_t v) {
    Entry e{key, PT_INT};
    e.i = v;
    return add(std::move(e));
}
FakeAttributeMap& FakeAttributeMap::number(const std::wstring& key, double v) {
    Entry e{key, PT_FLOAT};
    e.d = v;
    return add(std::move(e));
}
FakeAttributeMap& FakeAttributeMap::string(const std::wstring& key, const std::wstring& v) {
    Entry e{key, PT_STRING};
    e.s = v;
    return add(std::move(e));
}
FakeAttributeMap& FakeAttributeMap::bools(const std::wstring& key, std::vector<std::uint8_t> v) {
    Entry e{key, PT_BOOL_ARRAY};
    e.bools = std::move(v);
    return add(std::move(e));
}
FakeAttributeMap& FakeAttributeMap::ints(const std::wstring& key, std::vector<std::int32_t> v) {
    Entry e{key, PT_INT_ARRAY};
    e.ints = std::move(v);
    return add(std::move(e));
}
FakeAttributeMap& FakeAttributeMap::numbers(const std::wstring& key, std::vector<double> v) {
    Entry e{key, PT_FLOAT_ARRAY};
    e.doubles = std::move(v);
    return add(std::move(e));
}
FakeAttributeMap& FakeAttributeMap::strings(const std::wstring& key, std::vector<std::wstring> v) {
    Entry e{key, PT_STRING_ARRAY};
    e.strings = std::move(v);
    return add(std::move(e));
}
// Sets the type alone and leaves the values at their defaults, so reads of such an entry succeed
// with false, 0, an empty string or a count of 0.
FakeAttributeMap& FakeAttributeMap::ofType(const std::wstring& key, PrimitiveType type) {
    return add(Entry{key, type});
}

// The key must not be null, because it is compared as a C string. The status pointer may be null.
const FakeAttributeMap::Entry* FakeAttributeMap::find(const wchar_t* key, mox::Status* status) const {
    if (status)
        *status = mox::STATUS_OK;
    for (const Entry& e : entries)
        if (e.key == key)
            return &e;
    if (status)
        *status = static_cast<mox::Status>(23);
    return nullptr;
}

// Unlike in the array getters, count must not be null here. The pointer list is rebuilt on each
// call, so an array from an earlier call must no longer be used.
const wchar_t* const* FakeAttributeMap::getKeys(std::size_t* count, mox::Status* status) const {
    if (status)
        *status = mox::STATUS_OK;
    keyPointers.clear();
    for (const Entry& e : entries)
        keyPointers.push_back(e.key.c_str());
    *count = keyPointers.size();
    return keyPointers.empty() ? nullptr : keyPointers.data();
}

bool FakeAttributeMap::hasKey(const wchar_t* key, mox::Status* status) const {
    return find(key, status) != nullptr;
}

mox::Attributable::PrimitiveType FakeAttributeMap::getType(const wchar_t* key, mox::Status* status) const {
    const Entry* e = find(key, status);
    return e ? e->type : PT_UNDEFINED;
}

bool FakeAttributeMap::getBool(const wchar_t* key, mox::Status* status) const {
    ++valueReads;
    const Entry* e = find(key, status);
    return e && e->b;
}

std::int32_t FakeAttributeMap::getInt(const wchar_t* key, mox::Status* status) const {
    ++valueReads;
    const Entry* e = find(key, status);
    return e ? e->i : 0;
}

double FakeAttributeMap::getFloat(const wchar_t* key, mox::Status* status) const {
    ++valueReads;
    const Entry* e = find(key, status);
    return e ? e->d : 0.0;
}

const wchar_t* FakeAttributeMap::getString(const wchar_t* key, mox::Status* status) const {
    ++valueReads;
    const Entry* e = find(key, status);
    return e ? e->s.c_str() : nullptr;
}

const bool* FakeAttributeMap::getBoolArray(const wchar_t* key, std::size_t* count, mox::Status* status) const {
    ++valueReads;
    const Entry* e = find(key, status);
    if (count)
        *count = e ? e->bools.size() : 0;
    if (!e)
        return nullptr;
    // Replaces the OK from find() after a hit, while a missing key keeps the status of the failed
    // lookup. Count and data are still delivered beside a failing status.
    if (status)
        *status = e->arrayStatus;
    // The entry stores bytes, so the bools have to be copied into a real bool array. The extra
    // element gives even an empty array a valid element to point at.
    auto buffer = std::make_unique<bool[]>(e->bools.size() + 1);
    for (std::size_t i = 0; i < e->bools.size(); ++i)
        buffer[i] = e->bools[i] != 0;
    // One buffer is kept per call until the map dies. Growth of the outer vector moves the owners
    // and not the arrays, so earlier results stay valid.
    boolBuffers.push_back(std::move(buffer));
    return boolBuffers.back().get();
}

const std::int32_t* FakeAttributeMap::getIntArray(const wchar_t* key, std::size_t* count, mox::Status* status) const {
    ++valueReads;
    const Entry* e = find(key, status);
    if (count)
        *count = e ? e->ints.size() : 0;
    return e ? e->ints.data() : nullptr;
}

const double* FakeAttributeMap::getFloatArray(const wchar_t* key, std::size_t* count, mox::Status* status) const {
    ++valueReads;
    const Entry* e = find(key, status);
    if (count)
        *count = e ? e->doubles.size() : 0;
    if (e && status)
        *status = e->arrayStatus;
    return e ? e->doubles.data() : nullptr;
}

const wchar_t* const* FakeAttributeMap::getStringArray(const wchar_t* key, std::size_t* count,
                                                       mox::Status* status) const {
    ++valueReads;
    const Entry* e = find(key, status);
    if (count)
        *count = e ? e->strings.size() : 0;
    if (!e)
        return nullptr;
    if (status)
        *status = e->arrayStatus;
    std::vector<const wchar_t*> pointers;
    for (const std::wstring& s : e->strings)
        pointers.push_back(s.c_str());
    // Moving the inner vector keeps its heap block, so pointers returned by earlier calls survive
    // this push.
    stringPointers.push_back(std::move(pointers));
    return stringPointers.back().data();
}

// Writes nothing and leaves the capacity alone: the caller gets its own buffer back with an OK
// status.
char* FakeAttributeMap::toXML(char* buffer, std::size_t*, mox::Status* status) const {
    if (status)
        *status = mox::STATUS_OK;
    return buffer;
}

} // namespace derivationtest
