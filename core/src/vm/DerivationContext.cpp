/*
 * Turns an initial shape and its rule file into the starting state of a derivation, then serves
 * the state that its machines share. The constructor resolves the rule file, routes the attributes
 * by type, builds the root shape at its own origin and stores the rule attributes that pass the
 * type check. initializeFromLBC then runs the rule file's initializer on that root shape and takes
 * over its attribute set, so it needs a fully constructed context. During the derivation,
 * street-width selectors and random generators are made on first request and kept, each kind under
 * its own mutex.
 */
#include "vm/DerivationContext.h"

#include "core/moxx/geometry/MeshConversion.h"
#include "occlusion/IntraOccluder.h"
#include "occlusion/OcclusionSetImpl.h"
#include "resources/LBCImpl.h"
#include "shape/Shape.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "values/RuleAttributeTable.h"
#include "vm/AttributeRouting.h"
#include "vm/InitialShapeSelectors.h"
#include "vm/Processor.h"
#include "vm/RootShape.h"

#include "mox/AttributeMap.h"
#include "moxx/AssetError.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/LogFormatter.h"
#include "moxx/LumoError.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

const char* const INIT_FAILED = "DerivationContext::initializeFromLBC() : initializing DC failed.";

std::shared_ptr<moxx::AssetError> warning(const std::wstring& key, const std::wstring& message) {
    return std::make_shared<moxx::AssetError>(1, key, moxx::URI::create(), message);
}

// The row count of an array attribute: 1 without a "/arrayDimRows/" value, else the smaller of
// the element count and that value (a negative value counting as larger).
std::uint64_t rowCount(const std::map<std::wstring, std::int32_t>& rowCounts, const std::wstring& key,
                       std::uint64_t elements) {
    // With 6 elements, a value of 2 gives 2 rows, a value of 10 gives 6, a value of -1 gives 6,
    // and no value gives 1.
    const auto found = rowCounts.find(key);
    if (found == rowCounts.end())
        return 1;
    if (found->second < 0)
        return elements;
    return std::min<std::uint64_t>(elements, static_cast<std::uint64_t>(found->second));
}

// map[i] holds the old index of the edge now at i, and an index past the end of values means there
// is no old value. Values {a, b, c} with map {2, 0, 7} become {c, a}: the unmatched tail is cut
// off. An unmatched edge before the last match keeps a default T, so that later values stay at
// their edge's index.
template <typename T> void remapEdgeValues(std::vector<T>& values, const std::vector<std::uint32_t>& map) {
    std::vector<T> remapped(map.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (map[i] < values.size()) {
            remapped[i] = values[map[i]];
            kept = i + 1;
        }
    }
    remapped.resize(kept);
    values = std::move(remapped);
}

template <typename Map> void remapEdgeMap(Map* map, const std::vector<std::uint32_t>& edgeIndexMap) {
    if (map == nullptr)
        return;
    for (auto& [name, values] : *map)
        remapEdgeValues(values, edgeIndexMap);
}

// The hash of a text over its UTF-16 code units.
std::uint64_t textHash(const std::wstring& text) {
    // Unsigned arithmetic wraps by definition, so the result is the same on all platforms. An
    // empty text hashes to 0.
    std::uint64_t h = 0;
    const auto step = [&h](std::uint64_t c) { h ^= c + 2654435769ull + (h << 6) + (h >> 2); };
    for (const wchar_t w : text) {
        const auto c = static_cast<std::uint32_t>(w);
        // Where wchar_t has 32 bits, a character above 0xFFFF is split into its surrogate pair, so
        // the hash equals the one computed with a 16-bit wchar_t. For example, 0x1F600 is hashed
        // as 0xD83D and then 0xDE00.
        if (c > 0xFFFF && c <= 0x10FFFF) {
            step(0xD800 + ((c - 0x10000) >> 10));
            step(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            step(c);
        }
    }
    return h;
}

} // namespace

// The seed depends only on the method's name and descriptor and on the shape's seed, not on
// addresses or call order, so a repeated derivation draws the same numbers. A name without '$' is
// its own prefix, because substr then takes the whole text.
std::uint32_t functionRandomSeed(const LBC::RuleMethod& method, std::uint32_t shapeSeed) {
    const std::wstring prefix = method.name.substr(0, method.name.find(L'$'));
    std::uint64_t hash = 0;
    for (const std::uint64_t x : {textHash(prefix), textHash(method.name), textHash(method.descriptor)})
        hash ^= x + 2654435769ull + (hash << 6) + (hash >> 2);
    // Folds the upper 32 bits into the lower ones, so that both halves of the hash affect the
    // seed. The sum on the next line may wrap at 32 bits before the modulus is taken, and changing
    // its width would change the seeds.
    const auto folded = static_cast<std::uint32_t>(hash ^ (hash >> 32));
    return (shapeSeed + folded) % RandomGenerator::MODULUS;
}

// Builds a context without an initial shape: an empty root shape, the given rule code and a
// private copy of the settings.
DerivationContext::DerivationContext(std::shared_ptr<LBC> lbc, const EnvironmentSettings& settings)
    : rootShape(std::make_unique<Shape>()), lbc(std::move(lbc)),
      settings(std::make_unique<EnvironmentSettings>(settings)) {}

// The order of the steps matters: the settings must be packed before the array limit is read, and
// the type checks need lbc. Rule file failures throw moxx::StatusException, while an oversized
// array throws std::runtime_error.
DerivationContext::DerivationContext(const moxx::InitialShape& initialShape, mox::Callbacks* callbacks,
                                     mox::Cache* cache, const std::vector<const mox::OcclusionSet*>& occlusionSets,
                                     std::uint64_t occlusionHandle, std::uint64_t initialShapeIndex,
                                     RuleFileMemo* ruleFileMemo)
    : resolveMap(initialShape.getExtensionResolveMap()), callbacks(callbacks), cache(cache),
      initialShapeIndex(initialShapeIndex), occlusionHandle(occlusionHandle) {
    // The cast yields null for a null set or one of another class, and such sets are skipped.
    // interOccluders can therefore be shorter than occlusionSets, and positions in the two need
    // not match.
    for (const mox::OcclusionSet* set : occlusionSets)
        if (const auto* impl = dynamic_cast<const OcclusionSetImpl*>(set))
            interOccluders.push_back(impl->getInterOccluder());

    // The rule file.
    const wchar_t* ruleFileText = initialShape.getRuleFile();
    if (ruleFileText == nullptr || *ruleFileText == L'\0') {
        moxx::LogError("InitialShape attribute 'ruleFile' not specified, aborting.");
        throw moxx::StatusException(mox::STATUS_NO_RULEFILE);
    }
    const std::wstring ruleFile = ruleFileText;
    // A memo's content is read in place: a copy would write its count, which every deriving thread shares.
    std::shared_ptr<moxx::LBC> resolved;
    const moxx::LBC* content = nullptr;
    // A hit needs the same resolve map and the same rule file name. The memo is read and written
    // without a lock, so threads must not use one memo at the same time.
    if (ruleFileMemo != nullptr && ruleFileMemo->content && ruleFileMemo->resolveMap == resolveMap &&
        ruleFileMemo->ruleFile == ruleFile) {
        content = ruleFileMemo->content.get();
    } else {
        resolved = moxx::DataBackend::resolveLBC(cache, ruleFile, resolveMap);
        content = resolved.get();
        // Resetting pinned to null makes the code below rebuild it for the new content. A null
        // result is stored too, but it never counts as a hit, so the next shape resolves again.
        if (ruleFileMemo != nullptr)
            *ruleFileMemo = RuleFileMemo{resolveMap, ruleFile, resolved, nullptr};
    }
    // Content that is null and content of another class both give a null impl here, and so end in
    // the same status.
    const auto* impl = dynamic_cast<const LBCImpl*>(content);
    if (impl == nullptr || !impl->getLBC())
        throw moxx::StatusException(mox::STATUS_UNABLE_TO_RESOLVE);
    if (ruleFileMemo != nullptr) {
        const std::shared_ptr<LBC>& linked = impl->getLBC();
        // The pinned pointer has a control block of its own, which holds one copy of the linked
        // pointer. Contexts made from this memo copy pinned and so change the memo's count instead
        // of the one all threads share, while the rule code stays alive as long as a copy exists.
        if (ruleFileMemo->pinned.get() != linked.get())
            ruleFileMemo->pinned = std::shared_ptr<LBC>(std::make_shared<std::shared_ptr<LBC>>(linked), linked.get());
        lbc = ruleFileMemo->pinned;
    } else {
        lbc = impl->getLBC();
    }
    // Errors in the rule file end the construction, with all texts joined by line breaks. Its
    // warnings are only recorded as asset errors.
    if (!lbc->errors.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < lbc->errors.size(); ++i)
            joined += (i ? "\n" : "") + util::StringUtils::toOSNarrow(lbc->errors[i]);
        throw moxx::StatusException(mox::STATUS_LBC_ERROR, joined);
    }
    for (const std::wstring& text : lbc->warnings)
        assetErrors.push_back(warning(ruleFile, text));

    // The attributes, by type first and key second.
    RoutedAttributes routed;
    const mox::AttributeMap* attributes = initialShape.getAttributeMap();
    if (attributes != nullptr)
        routeInitialShapeAttributes(*attributes, localEdits, streetWidthStore, hasStreetWidths, routed);
    // Packed even without an attribute map, because getMaxArraySize reads settings further down.
    settings = routed.settings.pack();

    // The root shape at the origin of its own frame; the context keeps its world placement.
    const std::wstring& ownWarnings = initialShape.getWarnings();
    // Starts as a copy of the shape's own warnings. The sizes of the two texts are compared later
    // to see whether building the root shape added a warning.
    std::wstring warnings = ownWarnings;
    double offset[3] = {0.0, 0.0, 0.0};
    std::vector<std::uint32_t> edgeIndexMap;
    rootShape = createRootShape(initialShape, offset, warnings, routed.hasEdgeAttributes() ? &edgeIndexMap : nullptr);
    if (!warnings.empty())
        assetErrors.push_back(warning(L"<initial shape geometry>", warnings));
    for (int axis = 0; axis < 3; ++axis) {
        // The sum is made in double precision, so a large offset keeps digits that a float would
        // lose. The pivot must be read here, before it is set to zero below.
        initialShapeOrigin[axis] = static_cast<double>(rootShape->pivotPosition[axis]) + offset[axis];
        initialShapeRotation[axis] = rootShape->pivotOrientation[axis];
    }
    rootShape->pivotPosition = {0.f, 0.f, 0.f};
    rootShape->pivotOrientation = {0.f, 0.f, 0.f};

    // The cast turns a negative seed into a large positive number, so -1 becomes 4294967295, and
    // the remainder is never negative.
    const std::uint32_t seed = static_cast<std::uint32_t>(initialShape.getRandomSeed()) % rootShape->random.modulus;
    rootShape->random.seed = static_cast<std::int32_t>(seed);
    rootShape->random.state = static_cast<std::int32_t>(seed);

    const wchar_t* startRule = initialShape.getStartRule();
    if (startRule != nullptr && *startRule != L'\0') {
        std::wstring name = startRule;
        // Rule names are written with dots but stored with '$', so "a.b" is looked up as "a$b". An
        // unknown start rule raises no error and leaves ruleIndex as createRootShape set it.
        std::replace(name.begin(), name.end(), L'.', L'$');
        if (const LBC::RuleMethod* method = lbc->findMethod(name, L"()V"))
            rootShape->ruleIndex = method->cpIndex;
    }
    const wchar_t* name = initialShape.getName();
    initialShapeName = name ? name : L"";
    initialShapeRotationMatrix =
        util::Matrix<float>::makeRotation(initialShapeRotation[0], initialShapeRotation[1], initialShapeRotation[2]);

    // The typed rule attribute values, bools first, each type in key order.
    AttributeStore::AttrIndexSetPtr set = rootShape->attrIndexSet;
    const std::int64_t maxArraySize = getMaxArraySize();
    // Without an attribute map nothing was routed, so the candidate lists are empty and attributes
    // is not dereferenced. Each store call returns the index set to continue from, and the result
    // must be assigned back or the value is lost to the shape.
    for (const std::wstring& key : routed.boolCandidates)
        if (checkRuleAttributeType(*lbc, key, ATTR_BOOL, assetErrors))
            set = attributeStore.setBool(set, key, attributes->getBool(key.c_str()));
    for (const std::wstring& key : routed.floatCandidates)
        if (checkRuleAttributeType(*lbc, key, ATTR_FLOAT, assetErrors))
            set = attributeStore.setFloat(set, key, attributes->getFloat(key.c_str()));
    for (const std::wstring& key : routed.stringCandidates) {
        // "/tf/style" is accepted without a check against the rule file's attributes.
        if (key != L"/tf/style" && !checkRuleAttributeType(*lbc, key, ATTR_STRING, assetErrors))
            continue;
        const wchar_t* value = attributes->getString(key.c_str());
        set = attributeStore.setString(set, key, std::make_shared<const std::wstring>(value ? value : L""));
    }
    for (const std::wstring& key : routed.boolArrayCandidates) {
        if (!checkRuleAttributeType(*lbc, key, ATTR_BOOLARRAY, assetErrors))
            continue;
        std::size_t count = 0;
        const bool* values = attributes->getBoolArray(key.c_str(), &count);
        // The length is checked before the values are copied. With a limit of 0 only an empty
        // array passes.
        checkMaxArraySize(count, static_cast<std::uint64_t>(maxArraySize));
        auto data = std::make_shared<std::vector<std::uint8_t>>();
        for (std::size_t i = 0; i < count; ++i)
            data->push_back(values[i] ? 1 : 0);
        set = attributeStore.setBoolArray(
            set, key, std::make_shared<const RX::BoolArray>(std::move(data), rowCount(routed.rowCounts, key, count)));
    }
    for (const std::wstring& key : routed.floatArrayCandidates) {
        if (!checkRuleAttributeType(*lbc, key, ATTR_FLOATARRAY, assetErrors))
            continue;
        std::size_t count = 0;
        const double* values = attributes->getFloatArray(key.c_str(), &count);
        checkMaxArraySize(count, static_cast<std::uint64_t>(maxArraySize));
        auto data = std::make_shared<std::vector<double>>(values, values + count);
        set = attributeStore.setFloatArray(
            set, key, std::make_shared<const RX::FloatArray>(std::move(data), rowCount(routed.rowCounts, key, count)));
    }
    for (const std::wstring& key : routed.stringArrayCandidates) {
        if (!checkRuleAttributeType(*lbc, key, ATTR_STRINGARRAY, assetErrors))
            continue;
        std::size_t count = 0;
        const wchar_t* const* values = attributes->getStringArray(key.c_str(), &count);
        checkMaxArraySize(count, static_cast<std::uint64_t>(maxArraySize));
        auto data = std::make_shared<std::vector<std::shared_ptr<const std::wstring>>>();
        for (std::size_t i = 0; i < count; ++i)
            data->push_back(std::make_shared<const std::wstring>(values[i] ? values[i] : L""));
        set = attributeStore.setStringArray(
            set, key, std::make_shared<const RX::StringArray>(std::move(data), rowCount(routed.rowCounts, key, count)));
    }

    // Edge attributes follow the edges through the geometry clean-up.
    if (warnings.size() != ownWarnings.size() && !edgeIndexMap.empty()) {
        // The index map is applied only if building the root shape added a warning. Otherwise the
        // edge values keep their original positions. Maps that were never created are null and are
        // skipped.
        remapEdgeMap(routed.edgeBools.get(), edgeIndexMap);
        remapEdgeMap(routed.edgeFloats.get(), edgeIndexMap);
        remapEdgeMap(routed.edgeStrings.get(), edgeIndexMap);
    }
    edgeAttributes = std::make_unique<EdgeAttributes>(rootShape.get(), std::move(routed.edgeBools),
                                                      std::move(routed.edgeFloats), std::move(routed.edgeStrings));
    // The shape receives the finished set only here, after all types have been stored.
    rootShape->attrIndexSet = set;
}

DerivationContext::~DerivationContext() {
    // The selectors were built from the root shape, so they are destroyed before it.
    initialShapeSelectors.clear();
    settings.reset();
    rootShape.reset();
    intraOccluder.reset();
}

std::int64_t DerivationContext::getMaxArraySize() const {
    // A negative setting counts as 0, which keeps the callers' cast to an unsigned type from
    // turning it into a huge limit.
    return settings->maxArraySize > 0 ? settings->maxArraySize : 0;
}

void checkMaxArraySize(std::uint64_t length, std::uint64_t maximum) {
    // A length equal to the maximum passes: with a maximum of 5, 5 elements are accepted and 6
    // throw.
    if (maximum < length)
        throw std::runtime_error("Array size " + std::to_string(length) + " exceeds maximum size " +
                                 std::to_string(maximum));
}

namespace {

// The machine that runs `_$init`, kept per thread between initial shapes as the derivations'
// machines are: making one per initial shape cost a third of the set-up's allocations. Taken
// out of its slot while it runs, so a nested initialisation makes a machine of its own.
struct KeptInitMachine {
    KeptInitMachine(std::shared_ptr<DerivationContext> context, bool readTracking) : slot(slotOf(readTracking)) {
        // Moving the machine out leaves the slot null, and that is how a nested run on the same
        // thread knows to make its own.
        processor = std::move(slot);
        if (processor)
            processor->rebind(std::move(context));
        else
            processor = std::make_unique<Processor>(std::move(context), readTracking, false);
    }
    ~KeptInitMachine() {
        // The context, shapes and results of the run go now.
        processor->rebind(nullptr);
        // After a nested run the slot already holds the inner machine. This assignment destroys
        // that one and keeps the outer.
        slot = std::move(processor);
    }
    KeptInitMachine(const KeptInitMachine&) = delete;
    KeptInitMachine& operator=(const KeptInitMachine&) = delete;

    static std::unique_ptr<Processor>& slotOf(bool readTracking) {
        // There is one slot per read-tracking mode, because the mode is passed when a machine is
        // made and rebind takes only a context.
        thread_local std::unique_ptr<Processor> kept[2];
        return kept[readTracking ? 1 : 0];
    }

    // Refers to a slot of the thread that made this object, so the object must also be destroyed
    // on that thread.
    std::unique_ptr<Processor>& slot;
    std::unique_ptr<Processor> processor;
};

} // namespace

// Throws std::runtime_error if the initializer is missing or its run fails. The pointer given to
// the machine has no owner, so dropping it never deletes the context.
void DerivationContext::initializeFromLBC(bool readTracking) {
    const LBC::RuleMethod* init = lbc->findMethod(L"_$init", L"()V");
    if (init == nullptr) {
        moxx::LogError("%1%") % (std::string(INIT_FAILED) + "\nno method '_$init()V' in lbc");
        throw std::runtime_error(INIT_FAILED);
    }
    // The machine shares this context for the run only; the context outlives it.
    const KeptInitMachine kept(std::shared_ptr<DerivationContext>(std::shared_ptr<DerivationContext>(), this),
                               readTracking);
    Processor& processor = *kept.processor;
    processor.run(*rootShape, *init, nullptr, 0);
    // The dump has to be taken before the throw, since unwinding destroys kept, which unbinds the
    // machine from this run.
    if (processor.error != 0) {
        std::wostringstream dump;
        processor.dump(dump);
        moxx::LogError("DerivationContext::initializeFromLBC() : initializing DC failed.\n%ls") % dump.str();
        throw std::runtime_error(INIT_FAILED);
    }
    // Results are copied out while kept is still alive. The attribute set of the top shape
    // replaces the one the constructor stored, and an empty stack leaves that one in place.
    if (!processor.shapeStack.empty())
        rootShape->attrIndexSet = processor.shapeStack.back()->attrIndexSet;
    if (!processor.printOutput.empty())
        initPrintOutput = processor.printOutput;
    if (!processor.lumoErrors.empty())
        initErrors = processor.lumoErrors;
    if (readTracking)
        initReadAttributes = processor.readAttributeTracker.initializerDependencies;
}

// Returns the selectors for a rule prefix, building them on first request. The context owns them,
// so the pointer holds until the context is destroyed. Callers must handle null, which is a cached
// answer too.
InitialShapeSelectors* DerivationContext::getInitialShapeSelectors(Processor& processor, const std::wstring& prefix) {
    std::unique_lock<std::mutex> lock(selectorsMutex);
    // Both lookups are repeated after each wake-up. The wait may end because another prefix was
    // finished, or because the build of this one failed; in the latter case neither map has an
    // entry and this thread builds the selectors itself.
    for (;;) {
        const auto found = initialShapeSelectors.find(prefix);
        if (found != initialShapeSelectors.end())
            return found->second.get();
        const auto building = selectorsBeingBuilt.find(prefix);
        if (building == selectorsBeingBuilt.end())
            break;
        // The builder asking for its own prefix again would wait for itself forever, so the
        // recursion is reported as an error.
        if (building->second == std::this_thread::get_id())
            throw util::RuntimeErrorST("recursive street width evaluation for rule prefix '" +
                                       util::StringUtils::toOSNarrow(prefix) + "'");
        selectorsBuilt.wait(lock);
    }
    const std::wstring name = prefix + L"$streetWidth";
    const LBC::RuleMethod* method = lbc->findMethod(name, L"(D)D");
    if (method == nullptr)
        throw std::runtime_error("No method '" + util::StringUtils::toOSNarrow(name) + "' found in lbc!");
    // Without street widths on the initial shape, a non-public function is not evaluated, and null
    // is stored so that later requests end at the first lookup.
    if (!hasStreetWidths && !method->isPublic) {
        initialShapeSelectors.emplace(prefix, nullptr);
        return nullptr;
    }
    // The street-width function is rule code: it runs without the lock, so that other prefixes
    // and the rest of the derivation's workers go on meanwhile.
    selectorsBeingBuilt.emplace(prefix, std::this_thread::get_id());
    lock.unlock();
    std::unique_ptr<InitialShapeSelectors> selectors;
    try {
        selectors = std::make_unique<InitialShapeSelectors>(*rootShape, processor, *method);
    } catch (...) {
        // The mark must be removed on failure as well, or threads waiting for this prefix would
        // never continue.
        lock.lock();
        selectorsBeingBuilt.erase(prefix);
        selectorsBuilt.notify_all();
        throw;
    }
    lock.lock();
    // The mark is removed and the result stored under one lock, so no other thread sees the prefix
    // as neither being built nor finished.
    selectorsBeingBuilt.erase(prefix);
    InitialShapeSelectors* result = selectors.get();
    initialShapeSelectors.emplace(prefix, std::move(selectors));
    selectorsBuilt.notify_all();
    return result;
}

// The lock moves into the returned object along with a reference to the stored generator, so draws
// advance the shared state under the mutex. A thread must release that object before it calls this
// method again, because the mutex is not recursive. shapeSeed counts only on the first call for a
// method; later calls continue the existing sequence.
LockedRandomGenerator DerivationContext::getRandomGenerator(const LBC::RuleMethod* method, std::uint32_t shapeSeed) {
    std::unique_lock<std::mutex> lock(randomGeneratorsMutex);
    auto found = randomGenerators.find(method);
    if (found == randomGenerators.end()) {
        if (randomGenerators.empty()) {
            // Set before the first insertion, so the first 16 methods cause no rehash.
            randomGenerators.max_load_factor(1.0f);
            randomGenerators.reserve(16);
        }
        RandomGenerator generator;
        const auto seed = static_cast<std::int32_t>(functionRandomSeed(*method, shapeSeed));
        generator.seed = seed;
        generator.state = seed;
        found = randomGenerators.emplace(method, generator).first;
    }
    return LockedRandomGenerator(found->second, std::move(lock));
}

// Takes ownership and destroys the occluder held before. Null just removes it.
void DerivationContext::setIntraOccluder(std::unique_ptr<IntraOccluder> occluder) {
    intraOccluder = std::move(occluder);
}
