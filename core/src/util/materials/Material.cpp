/*
 * Reads and edits material attributes held in two shared value sets: the material's own values and
 * a fallback for what the own set lacks. Element reads try the own run, then the fallback's, and
 * end in zero, an empty string or the empty texture. Edits go through write, which changes a copy
 * of the own set and interns it as the new own set, leaving the fallback alone. Runs seeded from
 * the fallback before an edit carry flag 0, so set flags still tell real edits from copied values.
 * A few value sets are also kept for the life of the process, so that handles on them need no
 * counting.
 */
#include "util/materials/Material.h"

#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"
#include "util/materials/SimpleTexture.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace util {

// Maps a row of the core shader's key table to a key index. It is all zero until
// initBuiltinShaderAndMaterial fills it, and until then each row leads to key 0.
std::array<std::uint64_t, CORE_SHADER_KEY_ROWS> coreShaderKeyIndexTable{};

namespace {

// A handle alone on its cache line: every thread reads it several times per derivation, and a
// small block of the heap shares its line with whatever the heap put beside it.
struct alignas(64) HandleOnItsLine {
    MaterialContainerFlyweight handle;
};

} // namespace

// The reference is not const: assigning to it changes the fallback that materials built from a
// shader start with.
MaterialContainerFlyweight& emptyMaterialContainer() {
    // On the heap and never freed, so that materials released by statics during exit find it.
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static MaterialContainerFlyweight* const slot =
        &(new HandleOnItsLine{MaterialContainerFlyweight(detail::MaterialContainer(Shader::getEmptyShader()))})->handle;
    // The comma expression makes keepForever part of a static initialiser, so it runs once, and
    // only after slot holds a handle to keep.
    static const bool kept = (keepForever(*slot), true);
    (void)kept;
    return *slot;
}

// May be called again for the same entry and from several threads at once. The test before the
// lock spares later callers the mutex, and the test under the lock stops a thread that lost the
// race from keeping a second handle.
void keepForever(const MaterialContainerFlyweight& values) {
    if (values.get().isLifelong())
        return;
    // Never freed: the handle is the reference that handles made from now on do not take. The
    // list keeps the handles reachable, so that leak checkers do not report them.
    static std::mutex* const keptLock = new std::mutex;
    static std::vector<const MaterialContainerFlyweight*>* const kept =
        new std::vector<const MaterialContainerFlyweight*>;
    std::lock_guard<std::mutex> lock(*keptLock);
    if (values.get().isLifelong())
        return;
    // The handle must be made before makeLifelong, since on a lifelong entry it would take no
    // reference. Another handle's destructor may have just seen the entry as not lifelong and go
    // on to release its count; the reference taken here keeps that count from reaching zero and
    // the entry from being erased.
    kept->push_back(new MaterialContainerFlyweight(values));
    values.get().makeLifelong();
}

// There is one shared instance, so comparing a pointer with it tells "no texture" from a real one,
// as keepEditedValues does.
const std::shared_ptr<const Texture>& emptyTexture() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static const std::shared_ptr<const Texture> texture = std::make_shared<const SimpleTexture>();
    return texture;
}

// Keeps at most EDITED_VALUES_KEPT value sets for good. The limit matters because a kept set is
// never given back. Once it is reached, the first test returns without writing the counter.
void keepEditedValues(const MaterialContainerFlyweight& values) {
    static std::atomic<std::size_t> kept{0};
    if (values.get().isLifelong() || kept.load(std::memory_order_relaxed) >= EDITED_VALUES_KEPT)
        return;
    const auto& textures = values.get().getTextures().getValues();
    // Keeping a set also keeps what it points to, so a set with a real texture would hold that
    // texture until the process ends. Null entries and the shared empty texture do not count as
    // real.
    if (std::any_of(textures.begin(), textures.end(),
                    [](const auto& texture) { return texture && texture != emptyTexture(); }))
        return;
    // Several threads can pass the load above together, so the slot is claimed here. With one slot
    // left and two threads, one gets EDITED_VALUES_KEPT - 1 and goes on, the other gets
    // EDITED_VALUES_KEPT and returns.
    if (kept.fetch_add(1, std::memory_order_relaxed) >= EDITED_VALUES_KEPT)
        return;
    keepForever(values);
}

namespace {

// Both are made when the library is loaded.
const bool defaultsReady = (emptyTexture(), emptyMaterialContainer(), true);

using Container = detail::MaterialContainer;
using TexturePtr = Material::TexturePtr;

// This accessor and the four after it are passed as the get argument of the templates below, so
// that one template serves each kind of value by picking the map to work on.
const Container::BoolMap& boolsOf(const Container& c) {
    return c.getBools();
}
const Container::IntMap& intsOf(const Container& c) {
    return c.getInts();
}
const Container::FloatMap& floatsOf(const Container& c) {
    return c.getFloats();
}
const Container::StringMap& stringsOf(const Container& c) {
    return c.getStrings();
}
const Container::TextureMap& texturesOf(const Container& c) {
    return c.getTextures();
}

// The run of the key in the own values, else in the fallback.
template <typename V, typename Get>
const V* findRun(const Container& own, const Container& fallback, std::uint64_t key, std::uint64_t* count, Get get) {
    // An own run hides the fallback's run as a whole, even when it is shorter. findElement
    // differs: it goes back to the fallback for elements past the end of the own run.
    if (const V* values = get(own).lookup(key, count))
        return values;
    return get(fallback).lookup(key, count);
}

// The element, own run first, then the fallback's; null when neither run holds it.
template <typename V, typename Get>
const V* findElement(const Container& own, const Container& fallback, std::uint64_t key, std::uint64_t element,
                     Get get) {
    // With two own elements, four in the fallback and element 3 wanted, the first test fails on 3
    // < 2, the second lookup sets count to 4 and the fallback's element 3 is returned.
    std::uint64_t count = 0;
    if (const V* values = get(own).lookup(key, &count); values && element < count)
        return values + element;
    if (const V* values = get(fallback).lookup(key, &count); values && element < count)
        return values + element;
    return nullptr;
}

// The element count the copy's shader gives the key, or 0 for a key it does not have.
std::uint64_t shaderCount(const Container& c, std::uint64_t key) {
    // The bound is tested first because the key may come from another shader and lie past the end
    // of this one's key list.
    const auto& definition = c.getShader().definition();
    return key < definition.getKeyCount() ? definition.getKeyList()[key].second : 0;
}

// Values for a new run of n elements: the fallback's run as far as it goes, then zero.
template <typename V, typename Get>
std::vector<V> seedValues(const Container& fallback, std::uint64_t key, std::uint64_t n, const V& zero, Get get) {
    // For n = 4 and a fallback run of 0.5, 0.7 the result is 0.5, 0.7, 0, 0. A fallback run of six
    // gives its first four values.
    std::vector<V> values(n, zero);
    std::uint64_t count = 0;
    if (const V* fromFallback = get(fallback).lookup(key, &count))
        std::copy_n(fromFallback, std::min(n, count), values.begin());
    return values;
}

// Before a one-element write: a key of several elements that the copy's map lacks gets its
// whole run (fallback values, else zero) with flag 0, so later element reads and writes stay
// inside it. Flags the key already has are kept.
template <typename V, typename Get>
void prepareScalarRun(Container& c, const Container& fallback, std::uint64_t key, const V& zero, Get get) {
    // A key that is already in this map needs nothing: its run was made by an earlier write and
    // may hold edited values that seeding would overwrite.
    if (get(c).lookup(key))
        return;
    const std::uint64_t n = shaderCount(c, key);
    // A key of one element, or one the shader does not know, has no further elements to protect,
    // so the caller's write is enough by itself.
    if (n <= 1)
        return;
    const std::vector<V> values = seedValues(fallback, key, n, zero, get);
    // addRun is used because it leaves existing flags alone. When setTexture seeds the URI
    // strings, its texture write has already flagged the key, and that flag has to survive.
    c.addRun(key, values.data(), n);
}

// Before an item write: a key the copy's map lacks takes the fallback's run (sized by the
// shader) with flag 0. Without a fallback run the item write makes the run from the shader.
template <typename V, typename Get>
void seedItemRun(Container& c, const Container& fallback, std::uint64_t key, const V& zero, Get get) {
    if (get(c).lookup(key))
        return;
    std::uint64_t fallbackCount = 0;
    // Seeding matters because findRun stops at an own run: without the fallback's values, the
    // elements not written would read as zero instead.
    if (!get(fallback).lookup(key, &fallbackCount))
        return;
    // The larger count wins, so no fallback value is cut off. Shader count 6 and fallback count 2
    // give six elements, the last four zero; 3 and 5 give five.
    const std::uint64_t n = std::max(shaderCount(c, key), fallbackCount);
    const std::vector<V> values = seedValues(fallback, key, n, zero, get);
    c.setValues(key, values.data(), n, 0);
}

// The given values fitted to the key's element count in the copy's shader.
template <typename V, typename Get>
std::vector<V> fitValues(const Container& c, std::uint64_t key, const std::vector<V>& given, const V& fill, Get get) {
    // For n = 4, given values 1, 2 and an own run 9, 8, 7, the result is 1, 2, 7, fill: the tail
    // comes from the own run as far as that reaches. Given values past n are dropped.
    const std::uint64_t n = c.shaderElementCount(key);
    std::vector<V> fitted(n, fill);
    const std::uint64_t m = std::min<std::uint64_t>(given.size(), n);
    std::copy_n(given.begin(), m, fitted.begin());
    std::uint64_t ownCount = 0;
    if (const V* current = get(c).lookup(key, &ownCount))
        for (std::uint64_t i = m; i < std::min(n, ownCount); ++i)
            fitted[i] = current[i];
    return fitted;
}

template <typename V, typename Get>
void fitAndSetArray(Container& c, std::uint64_t key, const std::vector<V>& values, const V& fill, Get get) {
    // The flag 1 goes to the whole run, so elements filled in by fitValues also count as set
    // afterwards, not just those the caller gave.
    const std::vector<V> fitted = fitValues(c, key, values, fill, get);
    c.setValues(key, fitted.data(), fitted.size(), 1);
}

} // namespace

namespace {

// The empty value set of the shader. Every new root shape asks for the default shader's, on every
// thread: interning it each time took the value-set table's lock, so each thread keeps it, per
// default shader, held for good like the other value sets all shapes share.
MaterialContainerFlyweight emptyValuesOf(const Shader& shader) {
    // The comparison is by address: only the default shader object itself takes the per-thread
    // path. An equal shader stored elsewhere is interned in the usual way.
    if (&shader != &Shader::getEmptyShader())
        return MaterialContainerFlyweight(detail::MaterialContainer(shader));
    struct Kept {
        std::uint64_t generation = 0;
        std::optional<MaterialContainerFlyweight> values;
    };
    thread_local Kept kept;
    const std::uint64_t generation = Shader::defaultShaderGeneration();
    // A different generation means the default shader has been replaced since this thread last
    // asked, so its kept set belongs to the old shader and is made anew. The old set stays alive,
    // because keepForever holds it.
    if (!kept.values || kept.generation != generation) {
        kept.values.emplace(detail::MaterialContainer(shader));
        keepForever(*kept.values);
        kept.generation = generation;
    }
    return *kept.values;
}

} // namespace

// The own set starts without values, so reads come from the fallback until the first edit.
Material::Material(const Shader& shader) : own(emptyValuesOf(shader)), fallback(emptyMaterialContainer()) {}

Material::Material(const MaterialContainerFlyweight& own, const MaterialContainerFlyweight& fallback)
    : own(own), fallback(fallback) {}

// The interned set may be shared with other materials, so it is never changed in place. The handle
// is assigned last: if change throws, the material keeps its old values. Edits made in one call of
// change are interned together as one new set.
template <typename Change> void Material::write(Change&& change) {
    detail::MaterialContainer copy = own.get();
    change(copy);
    own = MaterialContainerFlyweight(copy);
}

// Returns a new material that keeps this one's fallback. A set without values still cannot be
// skipped when its shader differs, which is why the shortcut compares shaders too.
Material Material::applyValues(const MaterialContainerFlyweight& values) const {
    const detail::MaterialContainer& v = values.get();
    if (v.getBools().empty() && v.getInts().empty() && v.getFloats().empty() && v.getStrings().empty() &&
        v.getTextures().empty() && v.getBlindData().empty() && v.getShader() == getShader())
        return *this;
    detail::MaterialContainer copy = own.get();
    copy.applyValues(v);
    return Material(MaterialContainerFlyweight(copy), fallback);
}

// The result of this and the following find methods points into a value set, not into a copy. An
// edit of this material can release its own set, so the pointer must not be kept across one. Null
// means that neither set has the key.
const std::uint8_t* Material::findBools(std::uint64_t key, std::uint64_t* count) const {
    return findRun<std::uint8_t>(own.get(), fallback.get(), key, count, boolsOf);
}
const std::int32_t* Material::findInts(std::uint64_t key, std::uint64_t* count) const {
    return findRun<std::int32_t>(own.get(), fallback.get(), key, count, intsOf);
}
const double* Material::findFloats(std::uint64_t key, std::uint64_t* count) const {
    return findRun<double>(own.get(), fallback.get(), key, count, floatsOf);
}
// The run's length is not reported, so a caller may only read the first element; findStringArray
// gives the count as well.
const std::wstring* Material::findString(std::uint64_t key) const {
    return findRun<std::wstring>(own.get(), fallback.get(), key, nullptr, stringsOf);
}
const std::wstring* Material::findStringArray(std::uint64_t key, std::uint64_t* count) const {
    return findRun<std::wstring>(own.get(), fallback.get(), key, count, stringsOf);
}
const TexturePtr* Material::findTextureArray(std::uint64_t key, std::uint64_t* count) const {
    return findRun<TexturePtr>(own.get(), fallback.get(), key, count, texturesOf);
}

void* Material::findBlindData(const std::wstring& name) const {
    // lookup returns the address of the stored pointer, which tells an entry holding null from no
    // entry. An own entry with a null value therefore hides the fallback's entry of the same name.
    if (void* const* value = own.get().getBlindData().lookup(name))
        return *value;
    if (void* const* value = fallback.get().getBlindData().lookup(name))
        return *value;
    return nullptr;
}

// A missing key and an element past both runs read as 0, so a caller cannot tell them from a
// stored 0. The other element readers do likewise with their own empty value.
std::uint8_t Material::boolElement(std::uint64_t key, std::uint64_t element) const {
    const std::uint8_t* value = findElement<std::uint8_t>(own.get(), fallback.get(), key, element, boolsOf);
    return value ? *value : 0;
}
std::int32_t Material::intElement(std::uint64_t key, std::uint64_t element) const {
    const std::int32_t* value = findElement<std::int32_t>(own.get(), fallback.get(), key, element, intsOf);
    return value ? *value : 0;
}
double Material::floatElement(std::uint64_t key, std::uint64_t element) const {
    const double* value = findElement<double>(own.get(), fallback.get(), key, element, floatsOf);
    return value ? *value : 0.0;
}
const std::wstring& Material::stringElement(std::uint64_t key, std::uint64_t element) const {
    const std::wstring* value = findElement<std::wstring>(own.get(), fallback.get(), key, element, stringsOf);
    return value ? *value : StringUtils::emptyWString();
}
// Returns its own shared pointer, which keeps the texture alive even after this material is edited
// or destroyed. materialTextureWithFallback saves that reference count but gives a reference that
// is only good while the value set lives.
TexturePtr Material::getMaterialTextureWithFallback(std::uint64_t key, std::uint64_t element) const {
    return materialTextureWithFallback(key, element);
}
const TexturePtr& Material::materialTextureWithFallback(std::uint64_t key, std::uint64_t element) const {
    const TexturePtr* value = findElement<TexturePtr>(own.get(), fallback.get(), key, element, texturesOf);
    return value ? *value : emptyTexture();
}

// Each output list runs parallel to its key list, with one entry per key even when nothing is
// found. Former contents of the outputs are dropped.
void Material::getValues(const std::vector<std::uint64_t>& floatKeys, const std::vector<KeyElement>& floatArrayKeys,
                         const std::vector<std::uint64_t>& stringKeys, const std::vector<KeyElement>& stringArrayKeys,
                         std::vector<double>& floats, std::vector<double>& floatArrayValues,
                         std::vector<std::wstring>& strings, std::vector<std::wstring>& stringArrayValues,
                         std::wstring& shaderName) const {
    floats.clear();
    floatArrayValues.clear();
    strings.clear();
    stringArrayValues.clear();

    // A key equal to the previous entry's reuses the run found for it.
    auto readAll = [this](const auto& keyOf, std::size_t size, auto& out, auto get, const auto& zero) {
        using V = std::remove_cvref_t<decltype(zero)>;
        const V* run = nullptr;
        std::uint64_t count = 0;
        bool havePrevious = false;
        std::uint64_t previousKey = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const auto [key, element] = keyOf(i);
            // Keys 5, 5, 5 with elements 0, 1, 2 cost one lookup, so lists grouped by key are the
            // cheap case. havePrevious is needed because previousKey starts at 0, which is itself
            // a possible key.
            if (!havePrevious || key != previousKey) {
                count = 0;
                run = findRun<V>(own.get(), fallback.get(), key, &count, get);
                previousKey = key;
                havePrevious = true;
            }
            // Only the run that findRun chose is read. Where an own run is too short this gives
            // zero, whereas floatElement and stringElement would still try the fallback.
            out.push_back(run && element < count ? run[element] : zero);
        }
    };
    auto scalar = [](const std::vector<std::uint64_t>& keys) {
        return [&keys](std::size_t i) { return std::pair<std::uint64_t, std::uint64_t>{keys[i], 0}; };
    };
    auto array = [](const std::vector<KeyElement>& keys) {
        return [&keys](std::size_t i) { return std::pair<std::uint64_t, std::uint64_t>{keys[i].key, keys[i].element}; };
    };
    readAll(scalar(floatKeys), floatKeys.size(), floats, floatsOf, 0.0);
    readAll(array(floatArrayKeys), floatArrayKeys.size(), floatArrayValues, floatsOf, 0.0);
    readAll(scalar(stringKeys), stringKeys.size(), strings, stringsOf, std::wstring());
    readAll(array(stringArrayKeys), stringArrayKeys.size(), stringArrayValues, stringsOf, std::wstring());
    shaderName = getShader().getName();
}

// The results are positions in the given key lists, not keys: for keys 4, 9, 12 with 9 and 12 set,
// the output is 1, 2.
void Material::getSetPositions(const std::vector<std::uint64_t>& floatKeys,
                               const std::vector<KeyElement>& floatArrayKeys,
                               const std::vector<std::uint64_t>& stringKeys,
                               const std::vector<KeyElement>& stringArrayKeys, std::vector<std::size_t>& floatPositions,
                               std::vector<std::size_t>& floatArrayPositions, std::vector<std::size_t>& stringPositions,
                               std::vector<std::size_t>& stringArrayPositions) const {
    // Only the own flags are read. A value that comes from the fallback, or was seeded from it
    // with flag 0, is not reported as set.
    const auto& flags = own.get().getSetFlags();
    auto isSet = [&flags](std::uint64_t key, std::uint64_t element) {
        std::uint64_t count = 0;
        const std::uint8_t* run = flags.lookup(key, &count);
        return run && element < count && run[element] == 1;
    };
    auto scalarPositions = [&isSet](const std::vector<std::uint64_t>& keys, std::vector<std::size_t>& out) {
        out.clear();
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (isSet(keys[i], 0))
                out.push_back(i);
    };
    auto arrayPositions = [&isSet](const std::vector<KeyElement>& keys, std::vector<std::size_t>& out) {
        out.clear();
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (isSet(keys[i].key, keys[i].element))
                out.push_back(i);
    };
    scalarPositions(floatKeys, floatPositions);
    arrayPositions(floatArrayKeys, floatArrayPositions);
    scalarPositions(stringKeys, stringPositions);
    arrayPositions(stringArrayKeys, stringArrayPositions);
}

void Material::setBool(std::uint64_t key, std::uint8_t value) {
    write([&](Container& c) {
        // Seeding has to come before the write. Afterwards the key would be in the map,
        // prepareScalarRun would return at once and the other elements would be missing. The other
        // scalar setters keep the same order.
        prepareScalarRun<std::uint8_t>(c, fallback.get(), key, 0, boolsOf);
        c.setValues(key, &value, 1, 1);
    });
}

void Material::setInt(std::uint64_t key, std::int32_t value) {
    write([&](Container& c) {
        prepareScalarRun<std::int32_t>(c, fallback.get(), key, 0, intsOf);
        c.setValues(key, &value, 1, 1);
    });
}

void Material::setFloat(std::uint64_t key, double value) {
    write([&](Container& c) {
        prepareScalarRun<double>(c, fallback.get(), key, 0.0, floatsOf);
        c.setValues(key, &value, 1, 1);
    });
}

void Material::setString(std::uint64_t key, const std::wstring& value) {
    write([&](Container& c) {
        prepareScalarRun<std::wstring>(c, fallback.get(), key, std::wstring(), stringsOf);
        c.setValues(key, &value, 1, 1);
    });
}

void Material::setTexture(std::uint64_t key, const TexturePtr& texture, const std::wstring& uri) {
    write([&](Container& c) {
        prepareScalarRun<TexturePtr>(c, fallback.get(), key, emptyTexture(), texturesOf);
        c.setValues(key, &texture, 1, 1);
        // Texture and URI lie in separate maps under one key, so having a texture run does not
        // mean there is a URI run; each map is prepared on its own.
        prepareScalarRun<std::wstring>(c, fallback.get(), key, std::wstring(), stringsOf);
        c.setValues(key, &uri, 1, 1);
    });
}

// The array setters do not seed from the fallback. If the list is short and the own set has no
// run, the remaining elements become zero or empty even where the fallback has values, and from
// then on hide them.
void Material::setBoolArray(std::uint64_t key, const std::vector<std::uint8_t>& values) {
    write([&](Container& c) { fitAndSetArray<std::uint8_t>(c, key, values, 0, boolsOf); });
}

void Material::setIntArray(std::uint64_t key, const std::vector<std::int32_t>& values) {
    write([&](Container& c) { fitAndSetArray<std::int32_t>(c, key, values, 0, intsOf); });
}

void Material::setFloatArray(std::uint64_t key, const std::vector<double>& values) {
    write([&](Container& c) { fitAndSetArray<double>(c, key, values, 0.0, floatsOf); });
}

void Material::setStringArray(std::uint64_t key, const std::vector<std::wstring>& values) {
    write([&](Container& c) { fitAndSetArray<std::wstring>(c, key, values, std::wstring(), stringsOf); });
}

// The two lists are fitted separately and may differ in length. For a key of three elements, three
// textures with one URI leave the second and third URI as the own set had them, or empty.
void Material::setTextureArray(std::uint64_t key, const std::vector<TexturePtr>& textures,
                               const std::vector<std::wstring>& uris) {
    write([&](Container& c) {
        fitAndSetArray<TexturePtr>(c, key, textures, emptyTexture(), texturesOf);
        fitAndSetArray<std::wstring>(c, key, uris, std::wstring(), stringsOf);
    });
}

// With a fallback run of 0.2, 0.2, 0.2 and no own run, writing 0.8 to element 1 gives 0.2, 0.8,
// 0.2, and only element 1 counts as set.
void Material::setFloatArrayItem(std::uint64_t key, std::uint64_t element, double value) {
    write([&](Container& c) {
        seedItemRun<double>(c, fallback.get(), key, 0.0, floatsOf);
        c.setItem(key, element, value);
    });
}

void Material::setTextureArrayItem(std::uint64_t key, std::uint64_t element, const TexturePtr& texture,
                                   const std::wstring& uri) {
    // Textures and URI strings share the key's flag run: seeding the URIs clears the flag the
    // texture write set, and the URI write sets it again.
    write([&](Container& c) {
        seedItemRun<TexturePtr>(c, fallback.get(), key, emptyTexture(), texturesOf);
        c.setItem(key, element, texture);
        seedItemRun<std::wstring>(c, fallback.get(), key, std::wstring(), stringsOf);
        c.setItem(key, element, uri);
    });
}

// This stores an explicit empty texture and URI that count as set. It hides the fallback's texture
// for the element instead of letting it show through again.
void Material::clearTextureArrayItem(std::uint64_t key, std::uint64_t element) {
    setTextureArrayItem(key, element, emptyTexture(), std::wstring());
}

// keyRow must be below CORE_SHADER_KEY_ROWS, as the table access does not check it. The element is
// checked against the own set's shader: for a key of three elements, 2 is the last one accepted
// and 3 throws before anything is changed.
void Material::setCoreElement(std::size_t keyRow, std::uint64_t element, double value) {
    const std::uint64_t key = coreShaderKeyIndexTable[keyRow];
    if (element >= ownValues().shaderElementCount(key))
        throw std::invalid_argument("invalid shader key index");
    setFloatArrayItem(key, element, value);
}

void Material::setDiffuseColor(const std::vector<double>& values) {
    // The 8 is a row of the key table, not a key index, and has to follow any reordering of that
    // table.
    setFloatArray(coreShaderKeyIndexTable[8], values);
}

void Material::setBlindData(const std::wstring& name, void* value) {
    write([&](Container& c) { c.setBlindData(name, value); });
}

void Material::setShaderName(const std::wstring& name) {
    write([&](Container& c) {
        // getShader gives read-only access, so the name is changed on a Shader object of its own,
        // which then goes into the new value set.
        Shader renamed = c.getShader();
        renamed.setName(name);
        c.setShader(renamed);
    });
}

// The result is a reference to this material or to the alternative, so both must outlive its use.
// Only this material's own flags decide: an element that is unset, seeded or past the flag run
// selects the alternative, whether or not that one has a value for it.
const Material& Material::selectSourceForElement(const Material& alternative, std::uint64_t key,
                                                 std::uint64_t element) const {
    std::uint64_t count = 0;
    const std::uint8_t* flags = own.get().getSetFlags().lookup(key, &count);
    return flags != nullptr && element < count && flags[element] == 1 ? *this : alternative;
}

} // namespace util
