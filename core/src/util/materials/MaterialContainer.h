#pragma once

#include "mox/API.h"
#include "util/materials/LifelongRefcounted.h"
#include "util/materials/Shader.h"
#include "util/materials/Texture.h"

#include <boost/flyweight/factory_tag.hpp>
#include <boost/flyweight/flyweight.hpp>
#include <boost/flyweight/holder_tag.hpp>
#include <boost/flyweight/simple_locking.hpp>
#include <boost/mpl/aux_/lambda_support.hpp>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/identity.hpp>
#include <boost/multi_index_container.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace util {

namespace detail {

// The values one material gives to the keys of its shader: typed value maps keyed by shader key
// index, blind data keyed by name, one set flag per element, the shader-set byte and a cached
// hash. Interned value sets never change; every writer works on a private copy and copies each
// map it changes before writing it, so maps shared with other value sets stay untouched.
class MaterialContainer {
public:
    // A value map: an ordered index of runs over one contiguous value vector. A key's values
    // are one run; runs are appended in the order keys are first written.
    template <typename K, typename V> class Map {
    public:
        struct Run {
            std::uint64_t offset = 0;
            std::uint64_t count = 0;
        };
        using Index = std::map<K, Run>;

        // Appends count default values for a key that has no run yet. Does not rehash.
        void addKey(const K& key, std::uint64_t count);
        // Writes len values from the key's first element, adding the run when the key has none
        // and lengthening a shorter run (its extra elements default) so nothing is written past
        // it. Elements beyond len keep their values.
        void setValues(const K& key, const V* values, std::uint64_t len, bool rehash);
        // Makes the key's run at least count long, adding or lengthening it with defaults.
        void ensureRun(const K& key, std::uint64_t count);
        // The key's first value and its element count, or null when the key has no run.
        const V* lookup(const K& key, std::uint64_t* count = nullptr) const;
        V* lookupForWrite(const K& key, std::uint64_t* count = nullptr);
        void updateHash();

        std::size_t getHash() const { return hash; }
        std::size_t size() const { return index.size(); }
        bool empty() const { return index.empty(); }
        const Index& getIndex() const { return index; }
        const std::vector<V>& getValues() const { return values; }

        bool operator==(const Map& other) const;
        bool operator<(const Map& other) const;

    private:
        Index index;
        std::vector<V> values;
        std::size_t hash = 0;
    };

    using TexturePtr = std::shared_ptr<const Texture>;
    using BoolMap = Map<std::uint64_t, std::uint8_t>;
    using IntMap = Map<std::uint64_t, std::int32_t>;
    using FloatMap = Map<std::uint64_t, double>;
    using StringMap = Map<std::uint64_t, std::wstring>;
    using TextureMap = Map<std::uint64_t, TexturePtr>;
    using BlindDataMap = Map<std::wstring, void*>;
    using FlagMap = BoolMap;

    // No values; shares the shader and the process-wide empty maps.
    explicit MaterialContainer(const Shader& shader);
    // Shares the shader and every map.
    MaterialContainer(const MaterialContainer& other);
    MaterialContainer& operator=(const MaterialContainer& other);
    ~MaterialContainer();

    const Shader& getShader() const { return shader; }
    const BoolMap& getBools() const { return *boolValues; }
    const IntMap& getInts() const { return *intValues; }
    const FloatMap& getFloats() const { return *floatValues; }
    const StringMap& getStrings() const { return *stringValues; }
    const TextureMap& getTextures() const { return *textureValues; }
    const BlindDataMap& getBlindData() const { return *blindData; }
    const FlagMap& getSetFlags() const { return *setFlags; }
    std::uint8_t isShaderSet() const { return shaderSet; }
    std::size_t getHash() const { return hash; }
    // The element count the shader gives the key; throws std::invalid_argument "invalid shader
    // key index" for an index the shader does not have.
    std::uint64_t shaderElementCount(std::uint64_t key) const;
    // Whether the map objects are the very same ones (not only equal).
    bool sharesMapsWith(const MaterialContainer& other) const;
    // Handles on an interned value set that is lifelong do not count (LifelongRefcounted).
    bool isLifelong() const { return lifelong.load(std::memory_order_relaxed); }
    void makeLifelong() const { lifelong.store(true, std::memory_order_relaxed); }

    // Writers of a private value set. Each copies the maps it changes before writing them and
    // recomputes the hash.

    // Writes len values from the key's first element, each flagged with flag.
    void setValues(std::uint64_t key, const std::uint8_t* values, std::uint64_t len, std::uint8_t flag);
    void setValues(std::uint64_t key, const std::int32_t* values, std::uint64_t len, std::uint8_t flag);
    void setValues(std::uint64_t key, const double* values, std::uint64_t len, std::uint8_t flag);
    void setValues(std::uint64_t key, const std::wstring* values, std::uint64_t len, std::uint8_t flag);
    void setValues(std::uint64_t key, const TexturePtr* values, std::uint64_t len, std::uint8_t flag);
    // Writes one element and flags only it. A key without a run first gets one of the shader's
    // element count (default values, flags 0); an element beyond the run throws
    // std::invalid_argument "invalid shader key index".
    void setItem(std::uint64_t key, std::uint64_t element, double value);
    void setItem(std::uint64_t key, std::uint64_t element, const std::wstring& value);
    void setItem(std::uint64_t key, std::uint64_t element, const TexturePtr& value);
    // Adds a run for a key that the map does not hold yet, from the given values, and makes the
    // key's flag run at least that long (new flags 0). Existing flags are kept.
    void addRun(std::uint64_t key, const std::uint8_t* values, std::uint64_t count);
    void addRun(std::uint64_t key, const std::int32_t* values, std::uint64_t count);
    void addRun(std::uint64_t key, const double* values, std::uint64_t count);
    void addRun(std::uint64_t key, const std::wstring* values, std::uint64_t count);
    void addRun(std::uint64_t key, const TexturePtr* values, std::uint64_t count);
    // The single string of a key, flagged.
    void setString(std::uint64_t key, const std::wstring& value);
    // Stores the pointer under the name; no set flag.
    void setBlindData(const std::wstring& name, void* value);
    // Takes the shader and marks it as set explicitly.
    void setShader(const Shader& newShader);
    // Merges the other value set's flagged values in.
    void applyValues(const MaterialContainer& other);
    void updateHash();

    bool operator==(const MaterialContainer& other) const;
    bool operator<(const MaterialContainer& other) const;

private:
    template <typename MapT> MapT& writable(std::shared_ptr<const MapT>& field, unsigned bit);
    template <typename V, typename MapT>
    void setValuesIn(std::shared_ptr<const MapT>& field, unsigned bit, std::uint64_t key, const V* values,
                     std::uint64_t len, std::uint8_t flag);
    template <typename V, typename MapT>
    void setItemIn(std::shared_ptr<const MapT>& field, unsigned bit, std::uint64_t key, std::uint64_t element,
                   const V& value);
    template <typename V, typename MapT>
    void addRunIn(std::shared_ptr<const MapT>& field, unsigned bit, std::uint64_t key, const V* values,
                  std::uint64_t count);
    template <typename MapT>
    bool mergeIn(std::shared_ptr<const MapT>& field, unsigned bit, const MapT& otherMap, const FlagMap& otherFlags);

    Shader shader;
    std::shared_ptr<const BoolMap> boolValues;
    std::shared_ptr<const IntMap> intValues;
    std::shared_ptr<const FloatMap> floatValues;
    std::shared_ptr<const StringMap> stringValues;
    std::shared_ptr<const TextureMap> textureValues;
    std::shared_ptr<const BlindDataMap> blindData;
    std::shared_ptr<const FlagMap> setFlags;
    std::uint8_t shaderSet = 0;
    std::size_t hash = 0;
    // Maps this private value set has already copied (one bit per field), so a write of several
    // steps copies each map once. Not part of the value; a copy starts with none.
    unsigned privateMaps = 0;
    // Not part of the value either; set once on the interned entry, before other threads see it.
    mutable std::atomic<bool> lifelong{false};
};

struct MaterialContainerHash {
    std::size_t operator()(const MaterialContainer& c) const { return c.getHash(); }
};

// The process-wide value-set table lives in the core library behind this one exported
// accessor. The first call makes the table with create; the core makes that call while it
// loads, so every other library that carries the interning code reaches the core's table.
MOX_CORE_API void* materialContainerTable(void* (*create)());

// A hashed factory over a multi-index hashed index that also counts its entries.
template <typename Entry, typename Key>
class MaterialContainerTableFactoryClass : public boost::flyweights::factory_marker {
    using Container = boost::multi_index::multi_index_container<
        Entry, boost::multi_index::indexed_by<boost::multi_index::hashed_unique<
                   boost::multi_index::identity<Entry>, MaterialContainerHash, std::equal_to<Key>>>>;

public:
    using handle_type = const Entry*;

    handle_type insert(Entry&& x) {
        auto result = entries.insert(std::move(x));
        if (result.second)
            count.fetch_add(1, std::memory_order_relaxed);
        return &*result.first;
    }
    handle_type insert(const Entry& x) {
        auto result = entries.insert(x);
        if (result.second)
            count.fetch_add(1, std::memory_order_relaxed);
        return &*result.first;
    }
    void erase(handle_type h) {
        entries.erase(entries.iterator_to(*h));
        count.fetch_sub(1, std::memory_order_relaxed);
    }
    static const Entry& entry(handle_type h) { return *h; }
    std::size_t size() const { return count.load(std::memory_order_relaxed); }

    // This library's view of the table's factory, set when the library first reaches it.
    inline static const MaterialContainerTableFactoryClass* attached = nullptr;

private:
    Container entries;
    std::atomic<std::size_t> count{0};

public:
    using type = MaterialContainerTableFactoryClass;
    BOOST_MPL_AUX_LAMBDA_SUPPORT(2, MaterialContainerTableFactoryClass, (Entry, Key))
};

struct MaterialContainerTableFactory : boost::flyweights::factory_marker {
    template <typename Entry, typename Key> struct apply {
        using type = MaterialContainerTableFactoryClass<Entry, Key>;
    };
};

// The flyweight holder: its table is the core's, reached through the exported accessor.
template <typename C> struct MaterialContainerTableHolderClass : boost::flyweights::holder_marker {
    static C& get() {
        static C& table = attach();
        return table;
    }

    using type = MaterialContainerTableHolderClass;
    BOOST_MPL_AUX_LAMBDA_SUPPORT(1, MaterialContainerTableHolderClass, (C))

private:
    static void* create() { return new C(); }
    static C& attach() {
        C& table = *static_cast<C*>(materialContainerTable(&create));
        using Factory = decltype(table.factory);
        Factory::attached = &table.factory;
        return table;
    }
};

struct MaterialContainerTableHolder : boost::flyweights::holder_marker {
    template <typename C> struct apply { using type = MaterialContainerTableHolderClass<C>; };
};

} // namespace detail

// Handle on an interned value set. Constructing one from a value set interns it (a copy is
// inserted when the table has no equal entry); copies add a reference; the last release erases
// the entry. Equal value sets are one entry, so equality is an address comparison.
using MaterialContainerFlyweight =
    boost::flyweights::flyweight<detail::MaterialContainer, detail::MaterialContainerTableFactory,
                                 detail::LifelongRefcounted, boost::flyweights::simple_locking,
                                 detail::MaterialContainerTableHolder>;

// Number of value sets in the process-wide table.
std::size_t materialContainerTableSize();

} // namespace util
