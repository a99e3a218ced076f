#pragma once

#include "rules/LBC.h"
#include "util/math/Matrix.h"
#include "util/math/RandomGenerator.h"
#include "values/AttributeStore.h"
#include "vm/AssetCache.h"
#include "vm/EdgeAttributes.h"
#include "vm/EnvironmentSettings.h"
#include "vm/GeometryConverter.h"
#include "vm/LocalEdits.h"
#include "vm/MapAttributeStore.h"
#include "vm/RuleFileMemo.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace mox {
class Cache;
class Callbacks;
class OcclusionSet;
} // namespace mox
namespace moxx {
class AssetError;
class InitialShape;
class LumoError;
class ResolveMap;
} // namespace moxx

class InitialShapeSelectors;
class InterOccluder;
class IntraOccluder;
class Processor;
class Shape;

// A method's random generator with the context's generator lock held: draws through the handle
// are serialised across the workers of the derivation.
class LockedRandomGenerator {
public:
    LockedRandomGenerator(RandomGenerator& generator, std::unique_lock<std::mutex> lock)
        : generator(&generator), lock(std::move(lock)) {}

    RandomGenerator& operator*() const { return *generator; }
    RandomGenerator* operator->() const { return generator; }

private:
    RandomGenerator* generator;
    std::unique_lock<std::mutex> lock;
};

// The state of one initial shape's derivation that every processor of its shape tree shares:
// the linked rule, the packed settings, the attribute values, the decoded local edits, the root
// shape with the initial shape's placement kept apart, and what the set-up and the attribute
// initialiser reported. Written only while it is built and initialised, except for the parts
// that guard themselves (attribute store, caches, selectors, random generators, edge-attribute
// lookup) and the intra occluder that the driver installs after the derivation.
class DerivationContext {
public:
    // A context over an already linked rule and a settings record, without an initial shape (for
    // running rules directly); its root shape is the default root form.
    DerivationContext(std::shared_ptr<LBC> lbc, const EnvironmentSettings& settings);
    // The context of an initial shape: resolves and checks its rule file, routes its attributes,
    // builds and places the root shape and stores the attribute values. Null occlusion sets are
    // skipped.
    DerivationContext(const moxx::InitialShape& initialShape, mox::Callbacks* callbacks, mox::Cache* cache,
                      const std::vector<const mox::OcclusionSet*>& occlusionSets, std::uint64_t occlusionHandle,
                      std::uint64_t initialShapeIndex, RuleFileMemo* ruleFileMemo = nullptr);
    DerivationContext(const DerivationContext&) = delete;
    DerivationContext& operator=(const DerivationContext&) = delete;
    virtual ~DerivationContext();

    // Runs the rule file's attribute initialiser on the root shape. std::runtime_error on
    // failure.
    void initializeFromLBC(bool readTracking);

    // The maxArraySize setting; 0 for a setting of 0 or below.
    std::int64_t getMaxArraySize() const;
    bool hasLocalEdits() const { return !localEdits.empty(); }

    // The selectors of a rule prefix, made once (none is remembered as well). std::runtime_error
    // "No method '<prefix>$streetWidth' found in lbc!" when the prefix has no such function. The
    // lock guards the table only: the street-width function runs unlocked, other threads asking
    // for the prefix meanwhile wait for it, and the building thread asking again fails with
    // "recursive street width evaluation for rule prefix '<prefix>'". A failed build stores
    // nothing.
    InitialShapeSelectors* getInitialShapeSelectors(Processor& processor, const std::wstring& prefix);
    // The generator of a calling function, seeded on its first request from the function's
    // texts and that request's shape seed; later requests get the same generator.
    LockedRandomGenerator getRandomGenerator(const LBC::RuleMethod* method, std::uint32_t shapeSeed);
    // Replaces the intra occluder (deleting the old one).
    void setIntraOccluder(std::unique_ptr<IntraOccluder> occluder);

    std::unique_ptr<Shape> rootShape;
    std::vector<std::shared_ptr<moxx::AssetError>> assetErrors;
    std::shared_ptr<LBC> lbc;
    AttributeStore attributeStore;
    MapAttributeStoreBuilder streetWidthStore;
    std::unique_ptr<EnvironmentSettings> settings;
    std::wstring initialShapeName;
    double initialShapeOrigin[3] = {0.0, 0.0, 0.0};
    float initialShapeRotation[3] = {0.f, 0.f, 0.f};
    // Attribute index -> the indices its initialiser read, with read tracking.
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> initReadAttributes;
    util::Matrix<float> initialShapeRotationMatrix;
    const moxx::ResolveMap* resolveMap = nullptr;
    mox::Callbacks* callbacks = nullptr;
    mox::Cache* cache = nullptr;
    std::uint64_t initialShapeIndex = 0;
    GeometryConverter geometryConverter;
    TextureCache textureCache;
    TextFileCache textFileCache;
    TableFileCache tableFileCache;
    std::unique_ptr<IntraOccluder> intraOccluder;
    std::vector<InterOccluder*> interOccluders;
    std::uint64_t occlusionHandle = 0;
    LocalEditNode localEdits;
    bool hasStreetWidths = false;
    std::mutex selectorsMutex;
    std::condition_variable selectorsBuilt;
    std::map<std::wstring, std::unique_ptr<InitialShapeSelectors>> initialShapeSelectors;
    std::map<std::wstring, std::thread::id> selectorsBeingBuilt; // prefix -> the building thread
    std::unique_ptr<EdgeAttributes> edgeAttributes;
    // The style selector table of the split builtins, shared by the derivation's workers.
    std::mutex styleSelectorsMutex;
    std::vector<std::int32_t> styleSelectors;
    std::wstring initPrintOutput;
    std::vector<std::shared_ptr<moxx::LumoError>> initErrors;

private:
    std::mutex randomGeneratorsMutex;
    std::unordered_map<const LBC::RuleMethod*, RandomGenerator> randomGenerators;
};

// Throws std::runtime_error "Array size <length> exceeds maximum size <maximum>" when maximum is
// less than length.
void checkMaxArraySize(std::uint64_t length, std::uint64_t maximum);

// The seed of a function's random generator: the hash of its name prefix, name and descriptor
// (over UTF-16 code units) folded into the shape seed, modulo the generator's modulus.
std::uint32_t functionRandomSeed(const LBC::RuleMethod& method, std::uint32_t shapeSeed);
