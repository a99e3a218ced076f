/*
 * Stores the values of one material in seven copy-on-write maps from a key to a run of elements,
 * and gives the whole set a hash, an equality and an order so that equal sets can be interned. New
 * sets start on shared empty maps; an edit first swaps the maps it touches for private copies. The
 * flag map serves all shader-keyed value types and records which elements were set, which decides
 * what a merge carries over. Hashes are stored, not computed on demand, so an edit must refresh
 * the map hashes first and the set's hash last, because comparisons rely on both.
 */
#include "util/materials/MaterialContainer.h"

#include "util/ValueHash.h"
#include "util/common/StaticInitGuard.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace util {

namespace detail {

namespace {

// Hash, equality and ordering of the stored values. Floats are equal by IEEE comparison, so
// a NaN equals nothing; texture and blind pointers are equal when they are the same object.
// Textures hash and order by name first: mesh groups follow the material order, and an order
// by address would differ from one process run to the next.
std::size_t hashOf(std::uint8_t v) {
    return v;
}
std::size_t hashOf(std::int32_t v) {
    return valuehash::ofInt(v);
}
std::size_t hashOf(double v) {
    return valuehash::ofDouble(v);
}
std::size_t hashOf(const std::wstring& v) {
    return valuehash::ofString(v);
}
// Only the name enters the hash, while equality asks for the same object: two textures with one
// name share a hash and sameValue tells them apart. A null pointer hashes to 0.
std::size_t hashOf(const MaterialContainer::TexturePtr& v) {
    return v ? valuehash::ofString(v->getName()) : 0;
}
std::size_t hashOf(void* v) {
    return valuehash::ofPointer(v);
}
std::size_t hashOf(std::uint64_t key) {
    return key;
}

bool sameValue(const MaterialContainer::TexturePtr& a, const MaterialContainer::TexturePtr& b) {
    return a.get() == b.get();
}
// A NaN makes this false even against a copy with the same bits, so a map that holds one is equal
// only to itself, through the address check in Map's operator==.
template <typename V> bool sameValue(const V& a, const V& b) {
    return a == b;
}

// -1, 0 or 1. Doubles order numerically with NaNs after every number (among themselves by bit
// pattern), so that sets ordered by materials keep a strict weak order.
int compareValues(double a, double b) {
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    if (a == b)
        return 0;
    // Reached only when at least one side is NaN; the tests above settle every pair of numbers.
    // With one NaN, (NaN, 5) gives 1 and (5, NaN) gives -1.
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA != nanB)
        return nanA ? 1 : -1;
    // Both are NaN here. Identical bits give 0, so the order treats them as equivalent although
    // operator== does not.
    const auto bitsA = std::bit_cast<std::uint64_t>(a), bitsB = std::bit_cast<std::uint64_t>(b);
    return bitsA < bitsB ? -1 : (bitsB < bitsA ? 1 : 0);
}
int compareValues(const MaterialContainer::TexturePtr& a, const MaterialContainer::TexturePtr& b) {
    return compareTextures(a.get(), b.get());
}
// std::less orders unrelated pointers consistently, which the built-in < does not promise.
int compareValues(void* a, void* b) {
    std::less<void*> less;
    return less(a, b) ? -1 : (less(b, a) ? 1 : 0);
}
template <typename V> int compareValues(const V& a, const V& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One map per map type. The handles report a use count of 0 though they point to a live map, so a
// count cannot tell shared from private; the privateMaps bits do that. Nothing may write to these
// maps directly, since every new value set would see the change.
template <typename MapT> const std::shared_ptr<const MapT>& emptyMap() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    // Never freed and not counted (no control block): every value set starts from these maps on
    // every thread, and counting them pulled their count's cache line from core to core.
    static const std::shared_ptr<const MapT> map(std::shared_ptr<const MapT>(), new MapT());
    return map;
}

// One bit per map field, set in privateMaps once the value set owns its copy of that map. After a
// single float write the mask holds 4 | 64 = 68: the floats and the flags.
enum MapBit : unsigned {
    BIT_BOOL = 1u << 0,
    BIT_INT = 1u << 1,
    BIT_FLOAT = 1u << 2,
    BIT_STRING = 1u << 3,
    BIT_TEXTURE = 1u << 4,
    BIT_BLIND = 1u << 5,
    BIT_FLAGS = 1u << 6,
};

} // namespace

// ---- Map ----

template <typename K, typename V> void MaterialContainer::Map<K, V>::addKey(const K& key, std::uint64_t count) {
    // The new run goes at the end, so existing offsets stay right, but the resize may move the
    // storage and end pointers from earlier lookups. New elements are value-initialised: 0, an
    // empty string or a null pointer. The key must be absent, or its old run would stay in the
    // vector with no index entry. The hash is left to the caller.
    const std::uint64_t offset = values.size();
    values.resize(offset + count);
    index[key] = Run{offset, count};
}

// Makes the run at least count long and never shortens it, so a shorter write leaves the tail of a
// longer run in place. Growing may invalidate pointers into the map, and the hash stays stale
// until updateHash.
template <typename K, typename V> void MaterialContainer::Map<K, V>::ensureRun(const K& key, std::uint64_t count) {
    auto found = index.find(key);
    if (found == index.end()) {
        addKey(key, count);
        return;
    }
    if (found->second.count >= count)
        return;
    // Rebuild the vector with this run lengthened; every other run keeps its values.
    std::vector<V> rebuilt;
    rebuilt.reserve(values.size() + (count - found->second.count));
    // Runs are laid out again in index order. With key 1 holding [a, b] and key 2 holding [c],
    // growing key 1 to 3 gives [a, b, new, c]: key 1 keeps offset 0 with count 3, and key 2 moves
    // from offset 2 to 3.
    for (auto& [k, run] : index) {
        const std::uint64_t newOffset = rebuilt.size();
        for (std::uint64_t i = 0; i < run.count; ++i)
            rebuilt.push_back(std::move(values[run.offset + i]));
        // The old count has already driven the copy loop, so it can be replaced now; the resize
        // fills the added elements with default values.
        if (k == key) {
            rebuilt.resize(newOffset + count);
            run.count = count;
        }
        run.offset = newOffset;
    }
    values = std::move(rebuilt);
}

template <typename K, typename V>
void MaterialContainer::Map<K, V>::setValues(const K& key, const V* newValues, std::uint64_t len, bool rehash) {
    // Must come before the run is looked up, because it may create the run or move it to another
    // offset.
    ensureRun(key, len);
    const Run& run = index.find(key)->second;
    std::copy(newValues, newValues + len, values.begin() + static_cast<std::ptrdiff_t>(run.offset));
    // Callers that write several runs pass false and call updateHash once at the end.
    if (rehash)
        updateHash();
}

template <typename K, typename V>
const V* MaterialContainer::Map<K, V>::lookup(const K& key, std::uint64_t* count) const {
    // A missing key returns null and leaves count untouched, so callers that read the count
    // regardless preset it to 0. The pointer lasts only until the map next grows.
    auto found = index.find(key);
    if (found == index.end())
        return nullptr;
    if (count)
        *count = found->second.count;
    return values.data() + found->second.offset;
}

template <typename K, typename V> V* MaterialContainer::Map<K, V>::lookupForWrite(const K& key, std::uint64_t* count) {
    // The cast is valid only on a map obtained through writable. The caller must call updateHash
    // after writing, or the stored hash no longer matches the contents.
    return const_cast<V*>(lookup(key, count));
}

template <typename K, typename V> void MaterialContainer::Map<K, V>::updateHash() {
    // Keys in index order and values in element order: offsets do not enter the hash.
    std::size_t seed = 0;
    for (const auto& [key, run] : index) {
        valuehash::combine(seed, hashOf(key));
        valuehash::combine(seed, run.count);
        for (std::uint64_t i = 0; i < run.count; ++i)
            valuehash::combine(seed, hashOf(values[run.offset + i]));
    }
    hash = seed;
}

template <typename K, typename V> bool MaterialContainer::Map<K, V>::operator==(const Map& other) const {
    if (this == &other)
        return true;
    // The cheap test rejects most unequal maps, and the equal sizes let the loop below advance
    // both iterators with one end check. Both hashes must be current: a stale one makes equal maps
    // look different.
    if (hash != other.hash || index.size() != other.index.size())
        return false;
    for (auto a = index.begin(), b = other.index.begin(); a != index.end(); ++a, ++b) {
        if (!(a->first == b->first) || a->second.count != b->second.count)
            return false;
        // Each side goes through its own offset, since equal maps may have stored their runs in a
        // different sequence.
        for (std::uint64_t i = 0; i < a->second.count; ++i)
            if (!sameValue(values[a->second.offset + i], other.values[b->second.offset + i]))
                return false;
    }
    return true;
}

template <typename K, typename V> bool MaterialContainer::Map<K, V>::operator<(const Map& other) const {
    if (this == &other)
        return false;
    // Order is by number of keys, then by the first difference in key, run length or element. A
    // map with one key sorts before a map with two, whatever they hold. The hash plays no part.
    if (index.size() != other.index.size())
        return index.size() < other.index.size();
    for (auto a = index.begin(), b = other.index.begin(); a != index.end(); ++a, ++b) {
        if (a->first < b->first)
            return true;
        if (b->first < a->first)
            return false;
        if (a->second.count != b->second.count)
            return a->second.count < b->second.count;
        for (std::uint64_t i = 0; i < a->second.count; ++i) {
            const int c = compareValues(values[a->second.offset + i], other.values[b->second.offset + i]);
            if (c != 0)
                return c < 0;
        }
    }
    return false;
}

// The member templates are defined in this source file, so other sources can link only the
// combinations listed here. A new value type needs a line here and must also work with hashOf,
// sameValue and compareValues.
template class MaterialContainer::Map<std::uint64_t, std::uint8_t>;
template class MaterialContainer::Map<std::uint64_t, std::int32_t>;
template class MaterialContainer::Map<std::uint64_t, double>;
template class MaterialContainer::Map<std::uint64_t, std::wstring>;
template class MaterialContainer::Map<std::uint64_t, MaterialContainer::TexturePtr>;
template class MaterialContainer::Map<std::wstring, void*>;

// ---- MaterialContainer ----

MaterialContainer::MaterialContainer(const Shader& shader)
    : shader(shader), boolValues(emptyMap<BoolMap>()), intValues(emptyMap<IntMap>()), floatValues(emptyMap<FloatMap>()),
      stringValues(emptyMap<StringMap>()), textureValues(emptyMap<TextureMap>()), blindData(emptyMap<BlindDataMap>()),
      setFlags(emptyMap<FlagMap>()) {
    // Even an empty set needs its hash, because comparison with other sets starts from it.
    updateHash();
}

MaterialContainer::MaterialContainer(const MaterialContainer& other)
    : shader(other.shader), boolValues(other.boolValues), intValues(other.intValues), floatValues(other.floatValues),
      stringValues(other.stringValues), textureValues(other.textureValues), blindData(other.blindData),
      setFlags(other.setFlags), shaderSet(other.shaderSet), hash(other.hash) {}

MaterialContainer& MaterialContainer::operator=(const MaterialContainer& other) {
    if (this != &other) {
        shader = other.shader;
        boolValues = other.boolValues;
        intValues = other.intValues;
        floatValues = other.floatValues;
        stringValues = other.stringValues;
        textureValues = other.textureValues;
        blindData = other.blindData;
        setFlags = other.setFlags;
        shaderSet = other.shaderSet;
        hash = other.hash;
        // The maps just taken over also belong to the other value set, so the next write to any of
        // them must copy it first.
        privateMaps = 0;
    }
    return *this;
}

// Dropping a handle frees a map only when no other value set still shares it; the shared empty
// maps are not affected.
MaterialContainer::~MaterialContainer() {
    // The maps go last field first, then the shader.
    setFlags.reset();
    blindData.reset();
    textureValues.reset();
    stringValues.reset();
    floatValues.reset();
    intValues.reset();
    boolValues.reset();
}

// A key is a position in the shader's key list, so with 10 keys the last valid one is 9. The
// pair's second member is the element count.
std::uint64_t MaterialContainer::shaderElementCount(std::uint64_t key) const {
    const auto& keys = shader.definition().getKeyList();
    if (key >= shader.definition().getKeyCount() || key >= keys.size())
        throw std::invalid_argument("invalid shader key index");
    return keys[key].second;
}

// Compares map addresses, not contents: false does not mean that the values differ. The shader and
// shaderSet are not looked at.
bool MaterialContainer::sharesMapsWith(const MaterialContainer& other) const {
    return boolValues == other.boolValues && intValues == other.intValues && floatValues == other.floatValues &&
           stringValues == other.stringValues && textureValues == other.textureValues && blindData == other.blindData &&
           setFlags == other.setFlags;
}

// The copy-on-write step. The first write to a field copies its map, points the field at the copy
// and sets the bit; later writes reuse that copy. Value sets that hold the old map keep it
// unchanged. The returned reference stays valid while the field keeps this map.
template <typename MapT> MapT& MaterialContainer::writable(std::shared_ptr<const MapT>& field, unsigned bit) {
    if (privateMaps & bit)
        return const_cast<MapT&>(*field); // made by this value set below, never shared yet
    auto copy = std::make_shared<MapT>(*field);
    // Taken before the move, which leaves copy empty.
    MapT& result = *copy;
    field = std::move(copy);
    privateMaps |= bit;
    return result;
}

template <typename V, typename MapT>
void MaterialContainer::setValuesIn(std::shared_ptr<const MapT>& field, unsigned bit, std::uint64_t key,
                                    const V* values, std::uint64_t len, std::uint8_t flag) {
    // The value and flag maps are written together so that each written element has a flag. Only
    // the first len elements change: writing 2 values over a run of 4 leaves elements 2 and 3 with
    // their old values and flags. No length is checked against the shader here.
    MapT& target = writable(field, bit);
    FlagMap& flags = writable(setFlags, BIT_FLAGS);
    target.setValues(key, values, len, true);
    flags.ensureRun(key, len);
    std::uint8_t* run = flags.lookupForWrite(key);
    std::fill(run, run + len, flag);
    flags.updateHash();
    // Last, because it combines the stored hashes of the maps refreshed just above.
    updateHash();
}

template <typename V, typename MapT>
void MaterialContainer::setItemIn(std::shared_ptr<const MapT>& field, unsigned bit, std::uint64_t key,
                                  std::uint64_t element, const V& value) {
    // An existing run decides the valid range; the shader is asked only when the key has none. For
    // a shader key of 3 elements without a run, writing element 1 creates three values and the
    // flags 0, 1, 0. If the key already holds a run of 1, element 1 is rejected.
    std::uint64_t count = 0;
    if (!field->lookup(key, &count))
        count = shaderElementCount(key);
    if (element >= count)
        throw std::invalid_argument("invalid shader key index");
    // Both throwing checks are done by now, so a rejected key or element leaves the value set as
    // it was.
    MapT& target = writable(field, bit);
    FlagMap& flags = writable(setFlags, BIT_FLAGS);
    target.ensureRun(key, count);
    flags.ensureRun(key, count);
    target.lookupForWrite(key)[element] = value;
    target.updateHash();
    flags.lookupForWrite(key)[element] = 1;
    flags.updateHash();
    updateHash();
}

template <typename V, typename MapT>
void MaterialContainer::addRunIn(std::shared_ptr<const MapT>& field, unsigned bit, std::uint64_t key, const V* values,
                                 std::uint64_t count) {
    // Differs from setValuesIn in the flags: a new flag run starts at 0, so the values are present
    // but do not count as set. If the key already has flags, perhaps from another value type under
    // the same key, they stay.
    MapT& target = writable(field, bit);
    FlagMap& flags = writable(setFlags, BIT_FLAGS);
    target.setValues(key, values, count, true);
    flags.ensureRun(key, count);
    flags.updateHash();
    updateHash();
}

void MaterialContainer::setValues(std::uint64_t key, const std::uint8_t* values, std::uint64_t len, std::uint8_t flag) {
    setValuesIn(boolValues, BIT_BOOL, key, values, len, flag);
}
void MaterialContainer::setValues(std::uint64_t key, const std::int32_t* values, std::uint64_t len, std::uint8_t flag) {
    setValuesIn(intValues, BIT_INT, key, values, len, flag);
}
void MaterialContainer::setValues(std::uint64_t key, const double* values, std::uint64_t len, std::uint8_t flag) {
    setValuesIn(floatValues, BIT_FLOAT, key, values, len, flag);
}
void MaterialContainer::setValues(std::uint64_t key, const std::wstring* values, std::uint64_t len, std::uint8_t flag) {
    setValuesIn(stringValues, BIT_STRING, key, values, len, flag);
}
void MaterialContainer::setValues(std::uint64_t key, const TexturePtr* values, std::uint64_t len, std::uint8_t flag) {
    setValuesIn(textureValues, BIT_TEXTURE, key, values, len, flag);
}

void MaterialContainer::setItem(std::uint64_t key, std::uint64_t element, double value) {
    setItemIn(floatValues, BIT_FLOAT, key, element, value);
}
void MaterialContainer::setItem(std::uint64_t key, std::uint64_t element, const std::wstring& value) {
    setItemIn(stringValues, BIT_STRING, key, element, value);
}
void MaterialContainer::setItem(std::uint64_t key, std::uint64_t element, const TexturePtr& value) {
    setItemIn(textureValues, BIT_TEXTURE, key, element, value);
}

void MaterialContainer::addRun(std::uint64_t key, const std::uint8_t* values, std::uint64_t count) {
    addRunIn(boolValues, BIT_BOOL, key, values, count);
}
void MaterialContainer::addRun(std::uint64_t key, const std::int32_t* values, std::uint64_t count) {
    addRunIn(intValues, BIT_INT, key, values, count);
}
void MaterialContainer::addRun(std::uint64_t key, const double* values, std::uint64_t count) {
    addRunIn(floatValues, BIT_FLOAT, key, values, count);
}
void MaterialContainer::addRun(std::uint64_t key, const std::wstring* values, std::uint64_t count) {
    addRunIn(stringValues, BIT_STRING, key, values, count);
}
void MaterialContainer::addRun(std::uint64_t key, const TexturePtr* values, std::uint64_t count) {
    addRunIn(textureValues, BIT_TEXTURE, key, values, count);
}

void MaterialContainer::setString(std::uint64_t key, const std::wstring& value) {
    // Writes element 0 only; a longer run keeps its other strings.
    setValues(key, &value, 1, 1);
}

void MaterialContainer::setBlindData(const std::wstring& name, void* value) {
    // Blind data has no entry in the flag map, which is keyed by shader key. Only the pointer is
    // stored, and its address is what gets hashed and compared.
    writable(blindData, BIT_BLIND).setValues(name, &value, 1, true);
    updateHash();
}

void MaterialContainer::setShader(const Shader& newShader) {
    // The value runs stay as they are and are not refitted to the new shader. Marking the shader
    // as set is what lets applyValues pass it on to another value set.
    shader = newShader;
    shaderSet = 1;
    updateHash();
}

// Merges one value type and returns whether anything was written. A key that this set lacks is
// taken over whole, unflagged elements included; for a key it already has, only flagged elements
// replace its own.
template <typename MapT>
bool MaterialContainer::mergeIn(std::shared_ptr<const MapT>& field, unsigned bit, const MapT& otherMap,
                                const FlagMap& otherFlags) {
    // The private copies come first: this set and the other may still share the same map, and the
    // other's must not change while it is being read.
    MapT& own = writable(field, bit);
    FlagMap& flags = writable(setFlags, BIT_FLAGS);
    bool changed = false;
    for (const auto& [key, run] : otherMap.getIndex()) {
        const auto* otherValues = otherMap.getValues().data() + run.offset;
        std::uint64_t otherFlagCount = 0;
        const std::uint8_t* otherFlagRun = otherFlags.lookup(key, &otherFlagCount);
        std::uint64_t ownCount = 0;
        if (!own.lookup(key, &ownCount)) {
            // The hash waits until the loop has handled all keys.
            own.setValues(key, otherValues, run.count, false);
            flags.ensureRun(key, run.count);
            std::uint8_t* ownFlags = flags.lookupForWrite(key);
            // The other's flags are copied as they are, zeros too. Without a flag run in the other
            // set the count is 0, so the loop does nothing and the null pointer is not read.
            for (std::uint64_t i = 0; i < std::min(run.count, otherFlagCount); ++i)
                ownFlags[i] = otherFlagRun[i];
            changed = true;
            continue;
        }
        // Only elements both runs hold, and only those the other value set flagged.
        const std::uint64_t walk = std::min({ownCount, run.count, otherFlagCount});
        // Own [1, 2, 3] merged with [7, 8] flagged [0, 1] walks min(3, 2, 2) = 2 elements and
        // gives [1, 8, 3], with element 1 now flagged.
        for (std::uint64_t i = 0; i < walk; ++i) {
            if (otherFlagRun[i] != 1)
                continue;
            // The own flag run may be shorter than the value run. Growing it can move the storage,
            // so the flag pointer is looked up again after this call.
            flags.ensureRun(key, i + 1);
            flags.lookupForWrite(key)[i] = 1;
            own.lookupForWrite(key)[i] = otherValues[i];
            changed = true;
        }
    }
    if (changed) {
        flags.updateHash();
        own.updateHash();
    }
    return changed;
}

void MaterialContainer::applyValues(const MaterialContainer& other) {
    if (this == &other)
        return; // merging a value set into itself changes nothing
    // Each type is merged against the other set's flags, not the own ones, so a key used by both
    // strings and textures gets the same decision in both passes.
    bool changed = false;
    // Skipping an empty map avoids a pointless private copy and keeps the current map shared.
    if (!other.boolValues->empty())
        changed |= mergeIn(boolValues, BIT_BOOL, *other.boolValues, *other.setFlags);
    if (!other.intValues->empty())
        changed |= mergeIn(intValues, BIT_INT, *other.intValues, *other.setFlags);
    if (!other.floatValues->empty())
        changed |= mergeIn(floatValues, BIT_FLOAT, *other.floatValues, *other.setFlags);
    if (!other.stringValues->empty())
        changed |= mergeIn(stringValues, BIT_STRING, *other.stringValues, *other.setFlags);
    if (!other.textureValues->empty())
        changed |= mergeIn(textureValues, BIT_TEXTURE, *other.textureValues, *other.setFlags);
    if (!other.blindData->empty()) {
        BlindDataMap& own = writable(blindData, BIT_BLIND);
        // No flags guard blind data: every name of the other set is copied and overwrites an own
        // entry of the same name.
        for (const auto& [name, run] : other.blindData->getIndex())
            own.setValues(name, other.blindData->getValues().data() + run.offset, run.count, false);
        own.updateHash();
        changed = true;
    }
    // The shader moves over only when it was set explicitly through setShader or an earlier merge,
    // not when it is merely the one the other set was built with.
    if (other.shaderSet == 1) {
        shader = other.shader;
        shaderSet = 1;
        changed = true;
    }
    if (changed) {
        writable(setFlags, BIT_FLAGS).updateHash();
        updateHash();
    }
}

// Reads the hashes stored in the maps without recomputing them, so every changed map must have had
// its own updateHash first. The shaderSet mark takes part too, as it does in equality.
void MaterialContainer::updateHash() {
    std::size_t seed = 0;
    valuehash::combine(seed, shader.definition().getHash());
    valuehash::combine(seed, boolValues->getHash());
    valuehash::combine(seed, intValues->getHash());
    valuehash::combine(seed, floatValues->getHash());
    valuehash::combine(seed, stringValues->getHash());
    valuehash::combine(seed, textureValues->getHash());
    valuehash::combine(seed, blindData->getHash());
    valuehash::combine(seed, setFlags->getHash());
    valuehash::combine(seed, shaderSet);
    hash = seed;
}

namespace {

// The address test settles maps still shared between two sets without a walk, and lets a shared
// map with a NaN count as equal.
template <typename MapT> bool sameMap(const std::shared_ptr<const MapT>& a, const std::shared_ptr<const MapT>& b) {
    return a == b || *a == *b;
}

// -1, 0 or 1 for two maps.
template <typename MapT> int compareMaps(const std::shared_ptr<const MapT>& a, const std::shared_ptr<const MapT>& b) {
    if (a == b)
        return 0;
    if (*a < *b)
        return -1;
    return *b < *a ? 1 : 0;
}

} // namespace

bool MaterialContainer::operator==(const MaterialContainer& other) const {
    if (this == &other)
        return true;
    return hash == other.hash && shader == other.shader && sameMap(boolValues, other.boolValues) &&
           sameMap(intValues, other.intValues) && sameMap(floatValues, other.floatValues) &&
           sameMap(stringValues, other.stringValues) && sameMap(textureValues, other.textureValues) &&
           sameMap(blindData, other.blindData) && sameMap(setFlags, other.setFlags) && shaderSet == other.shaderSet;
}

bool MaterialContainer::operator<(const MaterialContainer& other) const {
    if (this == &other)
        return false;
    // The hash leads the order, so the sequence of value sets has no numeric or alphabetical
    // meaning. The remaining steps only separate different sets that have the same hash.
    if (hash != other.hash)
        return hash < other.hash;
    if (shader != other.shader)
        return shader < other.shader;
    // The list is built before the loop starts, so all seven maps are compared even when the first
    // already differs.
    for (int c : {compareMaps(boolValues, other.boolValues), compareMaps(intValues, other.intValues),
                  compareMaps(floatValues, other.floatValues), compareMaps(stringValues, other.stringValues),
                  compareMaps(textureValues, other.textureValues), compareMaps(blindData, other.blindData),
                  compareMaps(setFlags, other.setFlags)})
        if (c != 0)
            return c < 0;
    return shaderSet < other.shaderSet;
}

} // namespace detail

std::size_t materialContainerTableSize() {
    using Rep = boost::flyweights::detail::default_value_policy<detail::MaterialContainer>::rep_type;
    using Entry = detail::LifelongRefcounted::entry_type::apply<Rep, detail::MaterialContainer>::type;
    // Brings the flyweight's static factory into being before the attached pointer is read. Rep
    // and Entry must name the types the flyweight itself uses, since another specialisation would
    // have its own attached pointer.
    MaterialContainerFlyweight::init();
    return detail::MaterialContainerTableFactoryClass<Entry, detail::MaterialContainer>::attached->size();
}

} // namespace util
