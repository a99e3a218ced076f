#pragma once

#include <boost/flyweight/flyweight.hpp>
#include <boost/flyweight/hashed_factory.hpp>
#include <boost/flyweight/refcounted.hpp>
#include <boost/flyweight/simple_locking.hpp>
#include <boost/flyweight/static_holder.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace util {

// The kind of a shader key's values. The element count, not the kind, says whether a key holds
// an array.
enum ShaderKeyType : std::int32_t {
    SKT_INT = 0,
    SKT_BOOL = 1,
    SKT_FLOAT = 2,
    SKT_STRING = 3,
    SKT_TEXTURE = 4,
};

namespace detail {

// A shader definition: a name and keys, each with a kind and a fixed element count, addressed
// by dense indices in the order the keys were added. Containers that share a key map or key
// list never change them: adding a key makes private copies first.
class ShaderContainer {
public:
    using KeyIndexMap = std::map<std::wstring, std::uint64_t>;
    using KeyList = std::vector<std::pair<ShaderKeyType, std::uint64_t>>;

    // No name, no keys; shares the process-wide empty map and list.
    ShaderContainer();
    explicit ShaderContainer(const std::wstring& name);
    ShaderContainer(const ShaderContainer&) = default;
    ShaderContainer& operator=(const ShaderContainer&) = default;
    virtual ~ShaderContainer();

    // Adds a key, or returns the index of an existing key of the same kind and count. Count 0
    // throws std::invalid_argument; another kind or count throws std::runtime_error. On a throw
    // the container is unchanged.
    std::uint64_t addKey(const std::wstring& name, ShaderKeyType kind, std::uint64_t count);
    // Throws std::invalid_argument "unknown shader key: <name>" for a name without a key.
    std::uint64_t getKeyIndex(const std::wstring& name) const;
    bool hasKey(const std::wstring& name) const;
    void setName(const std::wstring& newName);
    void updateHash();

    const std::wstring& getName() const { return name; }
    const KeyIndexMap& getKeyIndexMap() const { return *keyIndexMap; }
    const KeyList& getKeyList() const { return *keyList; }
    std::uint64_t getKeyCount() const { return keyCount; }
    std::size_t getHash() const { return hash; }
    // Whether this container shares its map and list objects with the other.
    bool sharesKeysWith(const ShaderContainer& other) const {
        return keyIndexMap == other.keyIndexMap && keyList == other.keyList;
    }

    bool operator==(const ShaderContainer& other) const;
    bool operator<(const ShaderContainer& other) const;

private:
    std::wstring name;
    std::shared_ptr<const KeyIndexMap> keyIndexMap;
    std::shared_ptr<const KeyList> keyList;
    std::uint64_t keyCount = 0;
    std::size_t hash = 0;
};

// The shader table hashes a definition by its cached hash.
struct ShaderContainerHash {
    std::size_t operator()(const ShaderContainer& c) const { return c.getHash(); }
};

} // namespace detail

// Handle on an interned shader definition. Equal definitions share one table entry, so two
// handles are equal exactly when they refer to the same entry. Changing a shader interns a
// changed copy and moves this handle; other handles keep the old definition. Each library has
// its own shader table.
class Shader {
public:
    explicit Shader(const detail::ShaderContainer& definition);
    Shader(const Shader&) = default;
    Shader& operator=(const Shader&) = default;
    virtual ~Shader();

    // The library's default shader: "EmptyShader" without keys until start-up installs the
    // core shader. Built on first use.
    static Shader& getEmptyShader();
    // Replaces the default shader. Only start-up calls it, before other threads run.
    static void installDefaultShader(const Shader& shader);
    // Counts the replacements, so that what was made from the default shader can tell it is stale.
    static std::uint64_t defaultShaderGeneration();

    std::uint64_t addKey(const std::wstring& name, ShaderKeyType kind, std::uint64_t count);
    void setName(const std::wstring& name);
    bool hasKey(const std::wstring& name) const { return definition().hasKey(name); }
    std::uint64_t getKeyIndex(const std::wstring& name) const { return definition().getKeyIndex(name); }
    // Key names in name order, not index order.
    std::vector<std::wstring> getKeyNames() const;
    const std::wstring& getName() const { return definition().getName(); }

    const detail::ShaderContainer& definition() const { return handle.get(); }

    bool operator==(const Shader& other) const { return &handle.get() == &other.handle.get(); }
    bool operator!=(const Shader& other) const { return !(*this == other); }
    bool operator<(const Shader& other) const;

private:
    using Flyweight = boost::flyweights::flyweight<
        detail::ShaderContainer, boost::flyweights::hashed_factory<detail::ShaderContainerHash>,
        boost::flyweights::refcounted, boost::flyweights::simple_locking, boost::flyweights::static_holder>;

    Flyweight handle;
};

} // namespace util
