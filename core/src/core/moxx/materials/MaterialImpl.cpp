/*
 * Implements the material on top of a util::Material, which holds the values by shader key index.
 * Reads by name try the builtin attributes first where such a type exists and otherwise turn the
 * name into an index through the shader. Getters that return lists by reference, and those that
 * wrap textures, keep their results in caches guarded by cacheMutex, since const calls fill them.
 * Texture setters write the values first and update the caches afterwards. The builtin accessors
 * at the end are generated from the attribute table and use fixed row numbers in place of a name
 * lookup.
 */
#include "core/moxx/materials/MaterialImpl.h"

#include "core/moxx/materials/TextureImpl.h"
#include "util/materials/BuiltinMaterial.h"

#include <set>
#include <stdexcept>
#include <typeinfo>

namespace moxx {

Material::Material() = default;
// The bases are named because a hand-written copy constructor would otherwise default-construct
// them.
Material::Material(const Material& other)
    : Attributable(other), ComparableContent(other), BuiltinMaterialAttributes(other) {}
Material::~Material() = default;

} // namespace moxx

namespace {

using util::coreShaderKeyDefinitions;
using util::coreShaderKeyIndexTable;

// Row in the core shader key tables whose string setStringAttribute limits to three values. It has
// to follow the row if the table is reordered.
constexpr std::size_t OPACITY_MAP_MODE_ROW = 22;

// The result shares ownership with the argument. A null pointer fails the cast too and throws the
// same exception as a foreign shader.
std::shared_ptr<CoreShader> coreShaderOf(const std::shared_ptr<moxx::Shader>& shader) {
    auto core = std::dynamic_pointer_cast<CoreShader>(shader);
    if (!core)
        throw std::invalid_argument("shader not made by this library");
    return core;
}

util::Material::TexturePtr utilTextureOf(const std::shared_ptr<moxx::Texture>& texture) {
    // A null texture gives a null cast result, so it is rejected here and cannot be used to clear
    // a key.
    const auto* impl = dynamic_cast<const TextureImpl*>(texture.get());
    if (impl == nullptr)
        throw std::invalid_argument("texture not made by this library");
    return impl->getUtilTexture();
}

// The values of a run as a vector; empty when neither value set holds the key.
template <typename V> std::vector<V> runToVector(const V* run, std::uint64_t count) {
    // A null run is tested first, so the count does not matter in that case.
    return run ? std::vector<V>(run, run + count) : std::vector<V>();
}

} // namespace

// Values and shader object both start from the empty shader, so that getShader agrees with the
// shader the values use.
MaterialImpl::MaterialImpl()
    : values(util::Shader::getEmptyShader()),
      shaderObject(std::make_shared<CoreShader>(util::Shader::getEmptyShader())) {}

// Inside the initialisers the name values means the parameter, so the shader object does not
// depend on the order in which the members are built.
MaterialImpl::MaterialImpl(const util::Material& values)
    : values(values), shaderObject(std::make_shared<CoreShader>(values.getShader())) {}

// Both initialisers go through coreShaderOf, so a null or foreign shader throws whichever runs
// first. The caller's shader object is kept and getShader returns that same object.
MaterialImpl::MaterialImpl(const std::shared_ptr<moxx::Shader>& shader)
    : values(coreShaderOf(shader)->getUtilShader()), shaderObject(coreShaderOf(shader)) {}

MaterialImpl::MaterialImpl(const MaterialImpl& other)
    : moxx::Material(other), moxx::AttributableSetter(other), moxx::BuiltinMaterialAttributesBuilder(other),
      values(other.values), shaderObject(other.shaderObject) {
    // Const getters on the source may be filling its caches at this moment, so its mutex is held
    // while they are copied. The mutex itself cannot be copied; the new object has its own.
    std::lock_guard<std::mutex> lock(other.cacheMutex);
    keyListCache = other.keyListCache;
    // Copying the wrappers lets both materials return the same texture objects for textures
    // already asked for. Caches not copied here start empty and fill on first read.
    textureCache = other.textureCache;
    textureArrayCache = other.textureArrayCache;
}

MaterialImpl::~MaterialImpl() = default;

// Turns a name into the index the value store works with. Callers that support builtin names must
// check those before coming here.
std::uint64_t MaterialImpl::keyIndex(const std::wstring& key) const {
    return values.getShader().getKeyIndex(key);
}

const std::vector<std::wstring>& MaterialImpl::getKeys() const {
    std::lock_guard<std::mutex> lock(cacheMutex);
    // The builtin names make the list non-empty on the first call, so it is filled just once.
    if (keyListCache.empty()) {
        fillBuiltinKeys(keyListCache);
        // A shader may define a key with a builtin name. The set keeps such a key from being
        // listed twice, and the builtin position at the front wins.
        const std::set<std::wstring> builtin(keyListCache.begin(), keyListCache.end());
        for (const std::wstring& name : values.getShader().getKeyNames())
            if (!builtin.count(name))
                keyListCache.push_back(name);
    }
    return keyListCache;
}

bool MaterialImpl::hasKey(const std::wstring& key) const {
    return getBuiltinType(key) != mox::Attributable::PT_UNDEFINED || values.getShader().hasKey(key);
}

std::uint8_t MaterialImpl::getType(const std::wstring& key) const {
    // A builtin name decides the type even when the shader has a key of the same name, in line
    // with the getters.
    const mox::Attributable::PrimitiveType builtin = getBuiltinType(key);
    if (builtin != mox::Attributable::PT_UNDEFINED)
        return static_cast<std::uint8_t>(builtin);
    const std::uint64_t index = keyIndex(key);
    const auto& [kind, count] = values.getShader().definition().getKeyList()[index];
    // The type depends on the declared count and not on the values stored: a float key with count
    // 3 is PT_FLOAT_ARRAY, one with count 1 is PT_FLOAT.
    const bool array = count > 1;
    switch (kind) {
    case util::SKT_INT: return array ? PT_INT_ARRAY : PT_INT;
    case util::SKT_BOOL: return array ? PT_BOOL_ARRAY : PT_BOOL;
    case util::SKT_FLOAT: return array ? PT_FLOAT_ARRAY : PT_FLOAT;
    case util::SKT_STRING: return array ? PT_STRING_ARRAY : PT_STRING;
    case util::SKT_TEXTURE: return array ? PT_TEXTURE_ARRAY : PT_TEXTURE;
    default: return PT_UNDEFINED;
    }
}

std::uint8_t MaterialImpl::getBool(const std::wstring& key) const {
    bool isBuiltin = false;
    const bool builtin = getBuiltinBool(key, isBuiltin);
    // The flag is tested and not the value, because false is also a valid builtin value.
    if (isBuiltin)
        return builtin ? 1 : 0;
    // The 0 is the element number, so for an array key this reads the first entry.
    return values.boolElement(keyIndex(key), 0);
}

// No builtin attribute has integer type, so the name goes straight to the shader.
std::int32_t MaterialImpl::getInt(const std::wstring& key) const {
    return values.intElement(keyIndex(key), 0);
}

double MaterialImpl::getFloat(const std::wstring& key) const {
    bool isBuiltin = false;
    const double builtin = getBuiltinFloat(key, isBuiltin);
    // The value 0.0 alone would not tell a builtin set to zero from a name that is not builtin.
    if (isBuiltin)
        return builtin;
    return values.floatElement(keyIndex(key), 0);
}

const std::wstring& MaterialImpl::getString(const std::wstring& key) const {
    bool isBuiltin = false;
    // Bound as a reference because the method returns one; a local copy would dangle after the
    // return.
    const std::wstring& builtin = getBuiltinString(key, isBuiltin);
    if (isBuiltin)
        return builtin;
    return values.stringElement(keyIndex(key), 0);
}

const std::vector<std::uint8_t>& MaterialImpl::getBoolArray(const std::wstring& key) const {
    // Held from the lookup to the insertion, so two threads cannot fill the map at the same time.
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (auto found = boolArrayCache.find(key); found != boolArrayCache.end())
        return found->second;
    std::uint64_t n = 0;
    const std::uint8_t* run = values.findBools(keyIndex(key), &n);
    // The vector has to live in the cache because a reference is returned. Adding other keys later
    // does not move it, as the standard maps keep references to their elements valid on insertion.
    return boolArrayCache.emplace(key, runToVector(run, n)).first->second;
}

const std::vector<std::int32_t>& MaterialImpl::getIntArray(const std::wstring& key) const {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (auto found = intArrayCache.find(key); found != intArrayCache.end())
        return found->second;
    // Starts at zero and is filled in by the find call along with the run pointer.
    std::uint64_t n = 0;
    const std::int32_t* run = values.findInts(keyIndex(key), &n);
    return intArrayCache.emplace(key, runToVector(run, n)).first->second;
}

const std::vector<double>& MaterialImpl::getFloatArray(const std::wstring& key) const {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (auto found = floatArrayCache.find(key); found != floatArrayCache.end())
        return found->second;
    std::uint64_t n = 0;
    const double* run = values.findFloats(keyIndex(key), &n);
    // A null run is stored as an empty vector, so the caller gets an empty list and no exception.
    return floatArrayCache.emplace(key, runToVector(run, n)).first->second;
}

const std::vector<std::wstring>& MaterialImpl::getStringArray(const std::wstring& key) const {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (auto found = stringArrayCache.find(key); found != stringArrayCache.end())
        return found->second;
    std::uint64_t n = 0;
    // The strings are copied out of the run, so the cached list does not point into the value
    // store.
    const std::wstring* run = values.findStringArray(keyIndex(key), &n);
    return stringArrayCache.emplace(key, runToVector(run, n)).first->second;
}

void* MaterialImpl::getBlindData(const std::wstring& key) const {
    // Looked up by name and not by key index, so it works for names the shader does not define.
    return values.findBlindData(key);
}

bool MaterialImpl::operator==(const moxx::ComparableContent& other) const {
    const auto* material = dynamic_cast<const MaterialImpl*>(&other);
    // Only the material's own values are compared; the shader object and the caches play no part.
    // Content of another type is unequal.
    return material != nullptr && material->values.getOwnValues() == values.getOwnValues();
}

bool MaterialImpl::isEqual(const moxx::ComparableContent& other) const {
    return *this == other;
}

bool MaterialImpl::operator!=(const moxx::ComparableContent& other) const {
    return !(*this == other);
}

bool MaterialImpl::operator<(const moxx::ComparableContent& other) const {
    // The reference cast throws std::bad_cast for another type, as an order between different
    // types has no meaning here. Equality returns false in the same case.
    const auto& material = dynamic_cast<const MaterialImpl&>(other);
    return values.ownValues() < material.values.ownValues();
}

std::shared_ptr<moxx::Shader> MaterialImpl::getShader() const {
    return shaderObject;
}

MaterialImpl::TexturePtr MaterialImpl::getTexture(const std::wstring& key) const {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (auto found = textureCache.find(key); found != textureCache.end())
        return found->second;
    const auto texture = values.getMaterialTextureWithFallback(keyIndex(key), 0);
    // The wrapper is cached so that repeated calls return the same object, until a texture setter
    // drops the entry for this key.
    return textureCache.emplace(key, wrapMaterialTexture(texture)).first->second;
}

// The reference returned stays valid only until a texture setter for the same key erases the cache
// entry. Copy the list if it must last longer.
const std::vector<MaterialImpl::TexturePtr>& MaterialImpl::getTextureArray(const std::wstring& key) const {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (auto found = textureArrayCache.find(key); found != textureArrayCache.end())
        return found->second;
    std::uint64_t n = 0;
    const util::Material::TexturePtr* run = values.findTextureArray(keyIndex(key), &n);
    std::vector<TexturePtr> wrappers;
    wrappers.reserve(run ? n : 0);
    // The run is tested before it is indexed; with a null run the loop does not start and an empty
    // list is cached.
    for (std::uint64_t i = 0; run && i < n; ++i)
        wrappers.push_back(wrapMaterialTexture(run[i]));
    return textureArrayCache.emplace(key, std::move(wrappers)).first->second;
}

MaterialImpl::TexturePtr MaterialImpl::getTextureArrayItem(const std::wstring& key, std::uint64_t index) const {
    // No lock is taken here, because getTextureArray locks cacheMutex itself and locking a
    // std::mutex twice on one thread is not allowed.
    const auto& list = getTextureArray(key);
    // A key without textures gives an empty list, so even index 0 throws. With two textures the
    // indexes 0 and 1 are valid and 2 throws.
    if (index >= list.size())
        throw std::out_of_range("invalid vector subscript");
    return list[index];
}

const std::vector<std::wstring>& MaterialImpl::getBlindDataKeys() const {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (blindDataKeyCache.empty())
        for (const auto& entry : values.ownValues().getBlindData().getIndex())
            blindDataKeyCache.push_back(entry.first);
    return blindDataKeyCache;
}

// A key can be cached as a single texture and as a list, so both entries go. It locks cacheMutex,
// so the caller must not hold it.
void MaterialImpl::dropTextureCaches(const std::wstring& key) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    textureCache.erase(key);
    textureArrayCache.erase(key);
}

void MaterialImpl::setTexture(const std::wstring& key, const TexturePtr& texture, const std::wstring& uri) {
    const std::uint64_t index = keyIndex(key);
    // The texture is converted before the call is made, so a null or foreign one throws while the
    // values are still unchanged.
    values.setTexture(index, utilTextureOf(texture), uri);
    // Comes after the write, so that the next read wraps the new texture.
    dropTextureCaches(key);
}

void MaterialImpl::setTextureArray(const std::wstring& key, const std::vector<TexturePtr>& textures,
                                   const std::vector<std::wstring>& uris) {
    const std::uint64_t index = keyIndex(key);
    std::vector<util::Material::TexturePtr> utilTextures;
    utilTextures.reserve(textures.size());
    // The whole list is converted before anything is stored. If the third of three textures is
    // foreign, the exception leaves the first two unwritten as well.
    for (const TexturePtr& texture : textures)
        utilTextures.push_back(utilTextureOf(texture));
    values.setTextureArray(index, utilTextures, uris);
    dropTextureCaches(key);
}

void MaterialImpl::setTextureArrayItem(const std::wstring& key, std::uint64_t index, const TexturePtr& texture,
                                       const std::wstring& uri) {
    // The name keyIdx is the position of the key in the shader, while index is the position of the
    // texture within that key.
    const std::uint64_t keyIdx = keyIndex(key);
    values.setTextureArrayItem(keyIdx, index, utilTextureOf(texture), uri);
    std::lock_guard<std::mutex> lock(cacheMutex);
    std::vector<TexturePtr>& list = textureArrayCache[key];
    if (list.size() <= index)
        list.resize(index + 1);
    list[index] = texture;
    // The single-texture entry may hold the wrapper of the texture just replaced, so getTexture
    // has to build it anew.
    textureCache.erase(key);
}

// This setter and the ones below go by shader key alone and do not look for builtin names;
// MaterialBuilder does that for bool, float and string before it calls them.
void MaterialImpl::setBool(const std::wstring& key, std::uint8_t value) {
    values.setBool(keyIndex(key), value);
}
void MaterialImpl::setInt(const std::wstring& key, std::int32_t value) {
    values.setInt(keyIndex(key), value);
}
void MaterialImpl::setFloat(const std::wstring& key, double value) {
    values.setFloat(keyIndex(key), value);
}
void MaterialImpl::setString(const std::wstring& key, const std::wstring& value) {
    values.setString(keyIndex(key), value);
}
void MaterialImpl::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& v) {
    values.setBoolArray(keyIndex(key), v);
}
void MaterialImpl::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& v) {
    values.setIntArray(keyIndex(key), v);
}
void MaterialImpl::setFloatArray(const std::wstring& key, const std::vector<double>& v) {
    values.setFloatArray(keyIndex(key), v);
}
void MaterialImpl::setStringArray(const std::wstring& key, const std::vector<std::wstring>& v) {
    values.setStringArray(keyIndex(key), v);
}
// Stores the pointer under the name without asking the shader for an index, which matches the
// lookup in getBlindData.
void MaterialImpl::setBlindData(const std::wstring& key, void* value) {
    values.setBlindData(key, value);
}

// Shared by the colour accessors, each of which passes its own cache member. The lock covers the
// filling, and a reference to that member is returned.
const std::vector<double>& MaterialImpl::colorVector(std::vector<double>& cache, std::size_t keyRow) const {
    std::lock_guard<std::mutex> lock(cacheMutex);
    if (cache.empty()) {
        std::uint64_t n = 0;
        const double* run = values.findFloats(coreShaderKeyIndexTable[keyRow], &n);
        // Keeps at most three components: a run of four loses its last one, and a run of two stays
        // at two. The template argument is needed because n and 3 have different types.
        cache = runToVector(run, std::min<std::uint64_t>(n, 3));
    }
    return cache;
}

void MaterialImpl::setStringAttribute(std::size_t keyRow, const std::wstring& value) {
    // Checked before the write, so a refused value leaves the old one in place. The comparison is
    // exact: "mask" passes, while "Mask" throws.
    if (keyRow == OPACITY_MAP_MODE_ROW && value != L"blend" && value != L"mask" && value != L"opaque")
        throw std::runtime_error("illegal value");
    // The table turns the row number into the key index, which saves the lookup by name.
    values.setString(coreShaderKeyIndexTable[keyRow], value);
}

// The builtin accessors and setters, from the attribute table.
#define MOX_SCALAR(accessor, name, keyRow, fallbackValue)                                                              \
    double MaterialImpl::accessor() const {                                                                            \
        return values.floatElement(coreShaderKeyIndexTable[keyRow], 0);                                                \
    }                                                                                                                  \
    void MaterialImpl::accessor(double value) {                                                                        \
        values.setFloat(coreShaderKeyIndexTable[keyRow], value);                                                       \
    }
// For attributes that are one element of a larger key. The getter relies on util::Material having
// an accessor of the same name, while the setter addresses the value by row and element.
#define MOX_ELEMENT(accessor, name, keyRow, element, fallbackValue)                                                    \
    double MaterialImpl::accessor() const {                                                                            \
        return values.accessor();                                                                                      \
    }                                                                                                                  \
    void MaterialImpl::accessor(double value) {                                                                        \
        values.setCoreElement(keyRow, element, value);                                                                 \
    }
// Generates a getter only, which fits the null setter in the name table. Several URI attributes
// can share one key and differ by element.
#define MOX_URI(accessor, name, keyRow, element)                                                                       \
    const std::wstring& MaterialImpl::accessor() const {                                                               \
        return values.stringElement(coreShaderKeyIndexTable[keyRow], element);                                         \
    }
// The setter goes through setStringAttribute, so the limit on the opacity map mode also holds for
// the typed setter.
#define MOX_STRING(accessor, name, keyRow, fallbackValue)                                                              \
    const std::wstring& MaterialImpl::accessor() const {                                                               \
        return values.stringElement(coreShaderKeyIndexTable[keyRow], 0);                                               \
    }                                                                                                                  \
    void MaterialImpl::accessor(const std::wstring& value) {                                                           \
        setStringAttribute(keyRow, value);                                                                             \
    }
// The shader's name belongs to the shader and not to the stored strings, so keyRow is not used
// here.
#define MOX_SHADER(accessor, name, keyRow)                                                                             \
    const std::wstring& MaterialImpl::accessor() const {                                                               \
        return values.getShader().getName();                                                                           \
    }                                                                                                                  \
    void MaterialImpl::accessor(const std::wstring& value) {                                                           \
        values.setShaderName(value);                                                                                   \
    }
// The accessor's name is pasted together with Cache, so each colour row of the table needs a
// member of that name in the class.
#define MOX_COLOR(accessor, keyRow)                                                                                    \
    const std::vector<double>& MaterialImpl::accessor() const {                                                        \
        return colorVector(accessor##Cache, keyRow);                                                                   \
    }                                                                                                                  \
    void MaterialImpl::accessor(const std::vector<double>& v) {                                                        \
        values.setFloatArray(coreShaderKeyIndexTable[keyRow], v);                                                      \
    }
// Goes by the key's name and not by its index, because the texture caches are keyed by name. Typed
// and string-keyed access therefore share one cache entry, and setting through either one drops
// it.
#define MOX_TEXTURES(accessor, keyRow)                                                                                 \
    const std::vector<MaterialImpl::TexturePtr>& MaterialImpl::accessor() const {                                      \
        return getTextureArray(coreShaderKeyDefinitions[keyRow].name);                                                 \
    }                                                                                                                  \
    void MaterialImpl::accessor(const std::vector<TexturePtr>& textures, const std::vector<std::wstring>& uris) {      \
        setTextureArray(coreShaderKeyDefinitions[keyRow].name, textures, uris);                                        \
    }
// Generates the definitions for the table rows. The macros are matched by position, so their order
// must be the same as in the other expansions of this table.
MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_SCALAR, MOX_ELEMENT, MOXX_BMA_SKIP, MOX_URI, MOX_STRING, MOX_SHADER, MOXX_BMA_SKIP,
                                 MOX_COLOR, MOX_TEXTURES)
#undef MOX_SCALAR
#undef MOX_ELEMENT
#undef MOX_URI
#undef MOX_STRING
#undef MOX_SHADER
#undef MOX_COLOR
#undef MOX_TEXTURES
