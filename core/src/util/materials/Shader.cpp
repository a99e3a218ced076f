/*
 * Keeps shader definitions, each a name plus typed, counted keys with stable indices, and the
 * process-wide default shader. A ShaderContainer is the editable value; a Shader holds a flyweight
 * handle on an interned one. Changing a Shader therefore copies its definition, edits the copy and
 * interns the result, leaving other Shaders with the same definition unaffected. The cached hash
 * drives comparison, so each change to a container must end in updateHash.
 */
#include "util/materials/Shader.h"

#include "util/ValueHash.h"
#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <atomic>
#include <stdexcept>

namespace util {

namespace detail {

namespace {

// Containers without keys all point at this one map, so comparing two of them is settled by the
// pointer check.
const std::shared_ptr<const ShaderContainer::KeyIndexMap>& emptyKeyIndexMap() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static const std::shared_ptr<const ShaderContainer::KeyIndexMap> map =
        std::make_shared<const ShaderContainer::KeyIndexMap>();
    return map;
}

const std::shared_ptr<const ShaderContainer::KeyList>& emptyKeyList() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static const std::shared_ptr<const ShaderContainer::KeyList> list =
        std::make_shared<const ShaderContainer::KeyList>();
    return list;
}

// Each pair is hashed on its own before being mixed into the seed, tying a name to its index.
// Equal maps iterate in the same order and so give the same hash.
std::size_t hashOfKeyIndexMap(const ShaderContainer::KeyIndexMap& map) {
    std::size_t seed = 0;
    for (const auto& [name, index] : map) {
        std::size_t entry = 0;
        valuehash::combine(entry, valuehash::ofString(name));
        valuehash::combine(entry, index);
        valuehash::combine(seed, entry);
    }
    return seed;
}

std::size_t hashOfKeyList(const ShaderContainer::KeyList& list) {
    std::size_t seed = 0;
    for (const auto& [kind, count] : list) {
        std::size_t entry = 0;
        valuehash::combine(entry, valuehash::ofInt(kind));
        valuehash::combine(entry, count);
        valuehash::combine(seed, entry);
    }
    return seed;
}

} // namespace

ShaderContainer::ShaderContainer() : keyIndexMap(emptyKeyIndexMap()), keyList(emptyKeyList()) {
    updateHash();
}

// The delegated constructor has already hashed the container without this name, hence the second
// updateHash.
ShaderContainer::ShaderContainer(const std::wstring& name) : ShaderContainer() {
    this->name = name;
    updateHash();
}

ShaderContainer::~ShaderContainer() = default;

// Adding a key again with the same type and count returns its existing index and changes nothing;
// a mismatch throws before anything is modified.
std::uint64_t ShaderContainer::addKey(const std::wstring& keyName, ShaderKeyType kind, std::uint64_t count) {
    if (count == 0)
        throw std::invalid_argument("support for dynamic arrays as shader key type is not yet implemented!");
    if (auto found = keyIndexMap->find(keyName); found != keyIndexMap->end()) {
        const auto& entry = (*keyList)[found->second];
        if (entry.first != kind || entry.second != count)
            throw std::runtime_error("tried to add an existing key with non-matching type/size");
        return found->second;
    }
    // Private copies, so that containers sharing the old map and list keep them unchanged.
    auto newMap = std::make_shared<KeyIndexMap>(*keyIndexMap);
    auto newList = std::make_shared<KeyList>(*keyList);
    const std::uint64_t index = keyCount;
    newMap->emplace(keyName, index);
    // The new index is the old key count: with keyCount 2 the list becomes 3 long and slot 2 is
    // filled next. The {SKT_INT, 0} filler is overwritten at once.
    newList->resize(index + 1, {SKT_INT, 0});
    (*newList)[index] = {kind, count};
    // The members are swapped only after both copies are complete, so a failed allocation above
    // leaves the container as it was.
    keyIndexMap = std::move(newMap);
    keyList = std::move(newList);
    ++keyCount;
    updateHash();
    return index;
}

// Throws for an unknown name; hasKey tests for one without throwing.
std::uint64_t ShaderContainer::getKeyIndex(const std::wstring& keyName) const {
    auto found = keyIndexMap->find(keyName);
    if (found == keyIndexMap->end())
        throw std::invalid_argument("unknown shader key: " + StringUtils::toOSNarrow(keyName));
    return found->second;
}

bool ShaderContainer::hasKey(const std::wstring& keyName) const {
    return keyIndexMap->find(keyName) != keyIndexMap->end();
}

void ShaderContainer::setName(const std::wstring& newName) {
    if (newName == name)
        return;
    name = newName;
    updateHash();
}

void ShaderContainer::updateHash() {
    std::size_t seed = 0;
    valuehash::combine(seed, valuehash::ofString(name));
    valuehash::combine(seed, hashOfKeyIndexMap(*keyIndexMap));
    valuehash::combine(seed, hashOfKeyList(*keyList));
    valuehash::combine(seed, keyCount);
    hash = seed;
}

// The hash rejects most unequal containers cheaply, and shared map or list pointers skip the deep
// comparison.
bool ShaderContainer::operator==(const ShaderContainer& other) const {
    if (this == &other)
        return true;
    return hash == other.hash && name == other.name &&
           (keyIndexMap == other.keyIndexMap || *keyIndexMap == *other.keyIndexMap) &&
           (keyList == other.keyList || *keyList == *other.keyList) && keyCount == other.keyCount;
}

// Orders by hash first, so the result is a consistent order for lookups but not an alphabetical
// one. Later fields matter only when the hashes are equal.
bool ShaderContainer::operator<(const ShaderContainer& other) const {
    if (this == &other)
        return false;
    if (hash != other.hash)
        return hash < other.hash;
    if (name != other.name)
        return name < other.name;
    if (keyIndexMap != other.keyIndexMap && *keyIndexMap != *other.keyIndexMap)
        return *keyIndexMap < *other.keyIndexMap;
    if (keyList != other.keyList && *keyList != *other.keyList)
        return *keyList < *other.keyList;
    return keyCount < other.keyCount;
}

} // namespace detail

namespace {

// The default shader lives on the heap so that start-up can replace it; it is never freed, so
// it outlives every static that copies it.
Shader*& defaultShaderSlot() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static Shader* slot = new Shader(detail::ShaderContainer(L"EmptyShader"));
    return slot;
}

std::atomic<std::uint64_t> installedDefaultShaders{0};

} // namespace

Shader::Shader(const detail::ShaderContainer& definition) : handle(definition) {}

Shader::~Shader() = default;

Shader& Shader::getEmptyShader() {
    return *defaultShaderSlot();
}

// The new copy is made before the old object is deleted, so passing the current default itself
// works. References obtained earlier from getEmptyShader end here, while Shader copies keep their
// own handle.
void Shader::installDefaultShader(const Shader& shader) {
    Shader*& slot = defaultShaderSlot();
    Shader* previous = slot;
    slot = new Shader(shader);
    delete previous;
    // Counted after the slot is swapped: a thread that reads the new count through the acquire
    // load in defaultShaderGeneration also sees the new slot.
    installedDefaultShaders.fetch_add(1, std::memory_order_release);
}

std::uint64_t Shader::defaultShaderGeneration() {
    return installedDefaultShaders.load(std::memory_order_acquire);
}

std::uint64_t Shader::addKey(const std::wstring& name, ShaderKeyType kind, std::uint64_t count) {
    detail::ShaderContainer changed = definition();
    const std::uint64_t index = changed.addKey(name, kind, count);
    // An already present key leaves the copy sharing its map and list with the current definition,
    // so there is nothing new to intern.
    if (!changed.sharesKeysWith(definition()))
        handle = Flyweight(changed);
    return index;
}

void Shader::setName(const std::wstring& name) {
    // An unchanged name skips the copy and the interning.
    if (name == getName())
        return;
    detail::ShaderContainer changed = definition();
    changed.setName(name);
    handle = Flyweight(changed);
}

// Names come in the map's order, which need not match the key indices; use getKeyIndex to get from
// a name to its index.
std::vector<std::wstring> Shader::getKeyNames() const {
    std::vector<std::wstring> names;
    names.reserve(definition().getKeyIndexMap().size());
    for (const auto& entry : definition().getKeyIndexMap())
        names.push_back(entry.first);
    return names;
}

bool Shader::operator<(const Shader& other) const {
    if (*this == other)
        return false;
    return definition() < other.definition();
}

} // namespace util
