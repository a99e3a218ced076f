/*
 * Runs the I3S encoder through real mox::generate calls and checks what it keeps and what it
 * writes. An I3SRun assembles a small rule file, builds the lots and names the Probe as encoder.
 * The Probe forwards to a real I3SEncoder; when finish begins it copies the layer state into Seen,
 * lets the hook of the test act and then runs the real finish. Output ends in the run's
 * EntityRecorder. The Probe is registered once per process and its factory reaches the current run
 * through the Harness, so a hook must be set before run() is called.
 */
#include "EncoderSupport.h"
#include "I3SSupport.h"
#include "SlpkChecks.h"

#include "i3s/I3SEncoder.h"
#include "i3s/MergeableNodeContent.h"
#include "i3s/Store.h"

#include "mox/Cache.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "mox/ResolveMap.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/URIUtils.h"

#include "testsupport/CapturingLogHandler.h"
#include "testsupport/LBCAssembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <regex>
#include <set>

namespace {

using namespace i3stest;
using codecstest::BuilderPtr;
using codecstest::MapPtr;

// The first id builds the inner encoder and validates options; the second is the one generate is
// asked for.
const wchar_t* const I3S = L"com.vorn.mox.codecs.I3SEncoder";
const wchar_t* const PROBE = L"test.I3SProbe";
// Java type descriptor of a string, pasted into the method descriptors of the assembled code.
const std::string S = "Ljava/lang/String;";

// The layer document of two lots in one leaf (UUIDs masked).
const std::string GOLDEN_LAYER =
    R"golden({"id":0,"href":"./layers/0","layerType":"3DObject","spatialReference":{"wkid":32631,"latestWkid":326)golden"
    R"golden(31},"version":"UUID","name":"base_name","capabilities":["View"],"fields":[{"name":"OID","type":"vorn)golden"
    R"golden(FieldTypeOID","alias":"OBJECTID"},{"name":"b","type":"vornFieldTypeInteger","alias":"b","domain":{"t)golden"
    R"golden(ype":"codedValue","name":"b","fieldType":"vornFieldTypeInteger","codedValues":[{"name":"Disabled","c)golden"
    R"golden(ode":-1},{"name":"Unknown","code":0},{"name":"Enabled","code":1}]}},{"name":"f","type":"vornFieldTyp)golden"
    R"golden(eDouble","alias":"f"},{"name":"name","type":"vornFieldTypeDouble","alias":"name"},{"name":"name_1",")golden"
    R"golden(type":"vornFieldTypeString","alias":"name_1"},{"name":"p","type":"vornFieldTypeDouble","alias":"p"},)golden"
    R"golden({"name":"s","type":"vornFieldTypeString","alias":"s"}],"attributeStorageInfo":[{"name":"OID","key":")golden"
    R"golden(f_0","header":[{"property":"count","valueType":"UInt32"}],"ordering":["ObjectIds"],"objectIds":{"val)golden"
    R"golden(ueType":"UInt32","valuesPerElement":1}},{"name":"b","key":"f_1","header":[{"property":"count","value)golden"
    R"golden(Type":"UInt32"}],"ordering":["attributeValues"],"attributeValues":{"valueType":"Int32","valuesPerEle)golden"
    R"golden(ment":1}},{"name":"f","key":"f_2","header":[{"property":"count","valueType":"UInt32"}],"ordering":[")golden"
    R"golden(attributeValues"],"attributeValues":{"valueType":"Float64","valuesPerElement":1}},{"name":"name","ke)golden"
    R"golden(y":"f_3","header":[{"property":"count","valueType":"UInt32"}],"ordering":["attributeValues"],"attrib)golden"
    R"golden(uteValues":{"valueType":"Float64","valuesPerElement":1}},{"name":"name_1","key":"f_4","header":[{"pr)golden"
    R"golden(operty":"count","valueType":"UInt32"},{"property":"attributeValuesByteCount","valueType":"UInt32"}],)golden"
    R"golden("ordering":["attributeByteCounts","attributeValues"],"attributeByteCounts":{"valueType":"UInt32","va)golden"
    R"golden(luesPerElement":1},"attributeValues":{"valueType":"String","encoding":"UTF-8","valuesPerElement":1}})golden"
    R"golden(,{"name":"p","key":"f_5","header":[{"property":"count","valueType":"UInt32"}],"ordering":["attribute)golden"
    R"golden(Values"],"attributeValues":{"valueType":"Float64","valuesPerElement":1}},{"name":"s","key":"f_6","he)golden"
    R"golden(ader":[{"property":"count","valueType":"UInt32"},{"property":"attributeValuesByteCount","valueType":)golden"
    R"golden("UInt32"}],"ordering":["attributeByteCounts","attributeValues"],"attributeByteCounts":{"valueType":")golden"
    R"golden(UInt32","valuesPerElement":1},"attributeValues":{"valueType":"String","encoding":"UTF-8","valuesPerE)golden"
    R"golden(lement":1}}],"popupInfo":{"fieldInfos":[{"fieldName":"OID","label":"OBJECTID","visible":false},{"fie)golden"
    R"golden(ldName":"b","label":"b","visible":true},{"fieldName":"f","label":"f","visible":true},{"fieldName":"n)golden"
    R"golden(ame","label":"name","visible":true},{"fieldName":"name_1","label":"name_1","visible":true},{"fieldNa)golden"
    R"golden(me":"p","label":"p","visible":true},{"fieldName":"s","label":"s","visible":true}],"showAttachments":)golden"
    R"golden(true,"title":"{name_1}"},"store":{"id":"UUID","profile":"meshpyramids","resourcePattern":["3dNodeInd)golden"
    R"golden(exDocument","SharedResource","Geometry","Texture","Attributes"],"rootNode":"./nodes/root","version":)golden"
    R"golden("1.7","extent":[0.0,-1.0,4.0,1.2167964413833943e-08],"indexCRS":"http://www.opengis.net/def/crs/EPSG)golden"
    R"golden(/0/32631","vertexCRS":"http://www.opengis.net/def/crs/EPSG/0/32631","normalReferenceFrame":"vertex-r)golden"
    R"golden(eference-frame","nidEncoding":"application/vnd.vorn.i3s.json+gzip; version=1.7","featureEncoding":"a)golden"
    R"golden(pplication/vnd.vorn.i3s.json+gzip; version=1.7","geometryEncoding":"application/octet-stream+gzip; v)golden"
    R"golden(ersion=1.7","textureEncoding":["image/jpeg","image/png","image/vnd-ms.dds"],"lodType":"MeshPyramid",)golden"
    R"golden("lodModel":"node-switching","defaultGeometrySchema":{"geometryType":"triangles","topology":"PerAttri)golden"
    R"golden(buteArray","header":[{"property":"vertexCount","type":"UInt32"},{"property":"featureCount","type":"U)golden"
    R"golden(Int32"}],"ordering":["position","normal","uv0","color","region"],"vertexAttributes":{"position":{"va)golden"
    R"golden(lueType":"Float32","valuesPerElement":3},"normal":{"valueType":"Float32","valuesPerElement":3},"uv0")golden"
    R"golden(:{"valueType":"Float32","valuesPerElement":2},"color":{"valueType":"UInt8","valuesPerElement":4},"re)golden"
    R"golden(gion":{"valueType":"UInt16","valuesPerElement":4}},"featureAttributeOrder":["id","faceRange"],"featu)golden"
    R"golden(reAttributes":{"id":{"valueType":"UInt64","valuesPerElement":1},"faceRange":{"valueType":"UInt32","v)golden"
    R"golden(aluesPerElement":2}}}},"materialDefinitions":[{"alphaMode":"opaque","doubleSided":false,"cullFace":")golden"
    R"golden(none","emissiveFactor":[0.0,0.0,0.0],"pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1],"metallicFa)golden"
    R"golden(ctor":0.0,"roughnessFactor":1.0}}],"textureSetDefinitions":[{"formats":[{"name":"0","format":"jpg"},)golden"
    R"golden({"name":"0_0_1","format":"dds"}],"atlas":true},{"formats":[{"name":"0","format":"png"},{"name":"0_0_)golden"
    R"golden(1","format":"dds"}],"atlas":true},{"formats":[{"name":"0_0_3","format":"png"},{"name":"0_0_4","forma)golden"
    R"golden(t":"dds"}],"atlas":true},{"formats":[{"name":"0_0_6","format":"png"},{"name":"0_0_7","format":"dds"})golden"
    R"golden(],"atlas":true},{"formats":[{"name":"0_0_9","format":"png"},{"name":"0_0_10","format":"dds"}],"atlas)golden"
    R"golden(":true}],"geometryDefinitions":[{"geometryBuffers":[{"offset":8,"position":{"type":"Float32","compon)golden"
    R"golden(ent":3,"binding":"per-vertex"},"normal":{"type":"Float32","component":3,"binding":"per-vertex"},"uv0)golden"
    R"golden(":{"type":"Float32","component":2,"binding":"per-vertex"},"color":{"type":"UInt8","component":4,"bin)golden"
    R"golden(ding":"per-vertex"},"uvRegion":{"type":"UInt16","component":4,"binding":"per-vertex"},"featureId":{")golden"
    R"golden(type":"UInt64","component":1,"binding":"per-feature"},"faceRange":{"type":"UInt32","component":2,"bi)golden"
    R"golden(nding":"per-feature"}}]}],"nodePages":{"nodesPerPage":64,"rootIndex":0,"lodSelectionMetricType":"max)golden"
    R"golden(ScreenThreshold"},"statisticsInfo":[{"key":"f_1","name":"b","href":"./statistics/f_1/0"},{"key":"f_2)golden"
    R"golden(","name":"f","href":"./statistics/f_2/0"},{"key":"f_3","name":"name","href":"./statistics/f_3/0"},{")golden"
    R"golden(key":"f_4","name":"name_1","href":"./statistics/f_4/0"},{"key":"f_5","name":"p","href":"./statistics)golden"
    R"golden(/f_5/0"},{"key":"f_6","name":"s","href":"./statistics/f_6/0"}]})golden";

// Assembles one report call. The value's type is read off its instruction text: a quoted ldc is a
// string, iconst a bool (Z) and everything else a double (D). So report("p", "ldc2_w 1.0") ends in
// a call with the descriptor (Ljava/lang/String;D)V.
std::string report(const std::string& key, const std::string& value) {
    return "    ldc \"" + key + "\"\n    " + value + "\n    invokestatic builtin:report(" + S +
           (value.rfind("ldc \"", 0) == 0   ? S
            : value.rfind("iconst", 0) == 0 ? "Z"
                                            : "D") +
           ")V\n";
}
// Refers to the rule through the class's pool, so a new successor needs its own pool line in
// rules() as well.
std::string successor(const std::string& rule) {
    return "    sipush rule:" + rule + "\n    iconst_2\n    invokestatic builtin:_$createShape()V\n";
}

// Selects the second successor of Lot; the rest of the rule file is the same for both.
enum class Rules { PLAIN, CONFLICT };

// Lot reports (s "text"), (f 2.5), (b true) and (name 1.0) and makes two Part leaves, each
// extruded and reporting (p 1). CONFLICT makes the second leaf an Odd one that reports p as a
// bool.
std::string rules(Rules kind = Rules::PLAIN) {
    const std::string leaves = kind == Rules::CONFLICT ? successor("Part()V") + successor("Odd()V")
                                                       : successor("Part()V") + successor("Part()V");
    // Odd is assembled in both variants but derived only in CONFLICT. Its p is pushed with
    // iconst_1 and so is a bool, against the double p of Part.
    return "class Rules\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\npool rule:Part()V\n"
           "pool rule:Odd()V\n"
           "method Lot ()V\n  is-rule\n  code\n" +
           report("s", "ldc \"text\"") + report("f", "ldc2_w 2.5") + report("b", "iconst_1") +
           report("name", "ldc2_w 1.0") + leaves +
           "    return\n  end\nend\n"
           "method Part ()V\n  is-rule\n  code\n    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n" +
           report("p", "ldc2_w 1.0") +
           "    return\n  end\nend\n"
           "method Odd ()V\n  is-rule\n  code\n    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n" +
           report("p", "iconst_1") +
           "    return\n  end\nend\n"
           "method _$init ()V\n  code\n    return\n  end\nend\n";
}

// What a run left in the encoder just before finish.
struct Seen {
    // A copy taken in Probe::finish, so that a test can look at the layers after generate has
    // returned. The contents are shared pointers, which keeps them readable then.
    struct Layer {
        std::string name;
        // The next id to be drawn. Ids begin at 1, so 1 means that none was given out and 3 that
        // two were.
        std::uint64_t nextFeatureId;
        std::uint64_t nextElementId;
        std::vector<std::shared_ptr<i3s::IMergeableNodeContent>> contents;
        // Left empty in a run with a hook, so cases that check package names must not set one.
        std::wstring packageName;
        std::wstring looseBase;
    };
    std::vector<Layer> layers;
    // Text of an exception from the real finish, or empty if it returned normally.
    std::string finishError;
};

// Drives a real I3S encoder under another identity so that the test sees its state before
// finish and can write a stand-in element through each layer's writer chain.
class Probe final : public moxx::GeometryEncoder {
public:
    // Both encoders get the same options and callbacks. The inner one carries the real id, so log
    // messages name the I3S encoder and not the probe.
    Probe(const mox::AttributeMap* options, mox::Callbacks* callbacks, Seen* seen,
          std::function<void(I3SEncoder&)> beforeFinish)
        : moxx::GeometryEncoder(PROBE, options, callbacks), inner(I3S, options, callbacks), seen(seen),
          beforeFinish(std::move(beforeFinish)) {}
    void init(moxx::GenerateContext& c) override { inner.init(c); }
    bool validate(moxx::GenerateContext& c, std::size_t i) const override { return inner.validate(c, i); }
    void encode(moxx::GenerateContext& c, std::size_t i) override { inner.encode(c, i); }
    // The order matters: the state is copied first, then the hook may change it, then the real
    // finish writes. A hook that sets nextFeatureId therefore does not alter the number a test
    // reads from Seen.
    void finish(moxx::GenerateContext& c) override {
        auto& state = const_cast<I3SEncoderState&>(inner.getState());
        for (std::size_t i = 0; i < state.layers.size(); ++i) {
            const auto contents = i3stest::storedContents(state.layers[i]->getStore().getTree());
            // Package names are drawn from the uniquifier: only when the hook does not write.
            seen->layers.push_back({state.layers[i]->getName(), state.layers[i]->nextFeatureId,
                                    state.layers[i]->nextElementId, contents,
                                    beforeFinish ? std::wstring() : inner.packageName(i), inner.looseBase(i)});
        }
        if (beforeFinish)
            beforeFinish(inner);
        // A standard exception ends here and does not reach generate, so the returned status says
        // nothing about it. That is why cases check finishError beside the status.
        try {
            inner.finish(c);
        } catch (const std::exception& e) {
            seen->finishError = e.what();
        }
    }
    I3SEncoder inner;

private:
    // Points into the I3SRun, which has to outlive the generate call.
    Seen* seen;
    // A copy made when the factory creates the encoder; assigning I3SRun::hook after that has no
    // effect on it.
    std::function<void(I3SEncoder&)> beforeFinish;
};

// The probe beside the codecs, added once per process; each run points it at its own record and
// hook.
struct Harness {
    Harness();
    // As a member it is constructed before the constructor body runs, and that body already needs
    // the I3S encoder's info.
    codecstest::StartedCodecs started;
    // This pointer and the hook pointer follow the latest I3SRun and are null until the first one
    // exists.
    Seen* seen = nullptr;
    std::function<void(I3SEncoder&)>* hook = nullptr;
};

class ProbeFactory final : public moxx::EncoderFactory {
public:
    ProbeFactory(const mox::EncoderInfo* info, Harness* harness) : moxx::EncoderFactory(info), harness(harness) {}
    // Looks up the record and the hook at each creation, so one registered factory serves run
    // after run. An I3SRun must have set both pointers by then, as the hook is dereferenced here.
    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return new Probe(options, callbacks, harness->seen, *harness->hook);
    }

private:
    Harness* harness;
};

Harness::Harness() {
    const mox::EncoderInfo* info = mox::createEncoderInfo(I3S);
    const mox::AttributeMap* defaults = nullptr;
    BuilderPtr none(mox::AttributeMapBuilder::create());
    const MapPtr empty(none->createAttributeMap());
    // Validating an empty map yields the I3S defaults. The probe is registered with them further
    // down, so it offers the same options as the encoder it wraps.
    info->createValidatedOptionsAndStates(empty.get(), &defaults);
    info->destroy();
    moxx::EncoderInfoBuilder builder;
    builder.setType(mox::CT_GEOMETRY);
    builder.setID(PROBE);
    builder.setName(L"probe");
    builder.setDescription(L"probe");
    builder.setDefaultOptions(defaults);
    // The factory keeps a pointer to this harness, so the harness must not change its address;
    // harnessSlot() holds it by pointer.
    moxx::ExtensionManager::instance()->addFactory(new ProbeFactory(builder.createAndReset(), this));
}

std::unique_ptr<Harness>& harnessSlot() {
    // Being local to the function, the pointer is initialised on first use, whatever the order of
    // the other static objects.
    static std::unique_ptr<Harness> h;
    return h;
}

Harness& harness() {
    // Built on first request. A case that needs the codecs but makes no I3SRun calls this function
    // directly.
    if (!harnessSlot())
        harnessSlot() = std::make_unique<Harness>();
    return *harnessSlot();
}

// The harness goes while the test program still runs, not among the static destructors.
class HarnessEnvironment final : public ::testing::Environment {
public:
    // googletest calls this after the last test. Dropping the harness also ends the StartedCodecs
    // it owns.
    void TearDown() override { harnessSlot().reset(); }
};
// googletest takes ownership of the environment. The variable is there to make the registration
// run during static initialisation; nothing reads it, hence the attribute.
[[maybe_unused]] ::testing::Environment* const harnessEnvironment =
    ::testing::AddGlobalTestEnvironment(new HarnessEnvironment);

// A file the stand-in element writes: where the layer's chain puts it shows package and path.
class StandIn final : public i3s::JsonElement {
public:
    // An empty object is enough, as the cases look at where the file lands and not at what it
    // holds.
    void writeJson(i3s::JsonWriter& json, i3s::Writer&, i3s::ReportList&) override {
        json.StartObject();
        json.EndObject();
    }
    // Relative to the layer: the chain puts the loose folder in front or stores the path in a
    // package, and appends .gz when compression is on.
    std::wstring getFolder() const override { return L"nodes/0/"; }
    std::wstring getFileName() const override { return L"3dNodeIndexDocument.json"; }
};

// Writes the stand-in through layer 0's chain; finish then finds no layer to write.
void writeStandInOnly(I3SEncoder& e, StandIn& standIn) {
    // Uses the layer's own chain, so packaging, compression and the rule for existing files apply
    // to this element as they do to real output.
    e.writeLayer(0, standIn);
    // Set back to 1, the value of a layer that drew no feature id, which finish passes over.
    for (const auto& layer : e.getState().layers)
        layer->nextFeatureId = 1;
}

struct Lot {
    // Takes the fields in order, so a case that only wants to move a lot writes an empty UID to
    // reach x, as in {L"Lot2", L"", 3}.
    Lot(std::wstring name, std::wstring layerUID = L"", double x = 0, std::uint32_t corners = 4)
        : name(std::move(name)), layerUID(std::move(layerUID)), x(x), corners(corners) {}
    std::wstring name;
    std::wstring layerUID; // empty: no attribute
    // Smallest x of the lot, which is 1 wide. Cases with several lots in one layer step by 3 where
    // position matters, leaving a gap of 2 between neighbours.
    double x;
    // Past 4: a ring of that many corners inside the unit square, for heavy lots.
    std::uint32_t corners;
};

class I3SRun {
public:
    // Claims the harness for this object. The next I3SRun takes it over, so only the newest one
    // may call run(). The first one in the process also starts the codecs.
    I3SRun() {
        harness().seen = &seen;
        harness().hook = &hook;
    }

    // Options are validated as a host validates them, then set once more over the result so
    // that values the validator would mend reach the encoder as given.
    mox::Status run(const std::vector<Lot>& lots, const std::function<void(mox::AttributeMapBuilder&)>& set = {},
                    bool fail = false, mox::Callbacks* callbacks = nullptr) {
        // The member kind is read here, so it must be set before the call, just like workers and
        // hook.
        const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(rules(kind));
        // The rule file stays in memory; the resolve map ties its URI to the key rules.lbc, which
        // the initial shapes use.
        const auto uri = moxx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".lbc");
        mox::ResolveMapBuilder* rmb = mox::ResolveMapBuilder::create();
        rmb->addEntry(L"rules.lbc", uri->getWideString().c_str(), 0);
        const moxx::MOXUtils::ObjectPtr<const mox::ResolveMap> map(rmb->createResolveMapAndReset());
        rmb->destroy();
        // The first vector owns the initial shapes, the second is the plain pointer array that
        // generate takes. Both have to last until generate returns.
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raws;
        for (const Lot& lot : lots) {
            // A unit square on the ground at y = 0, starting at (x, 0) and running towards z = 1
            // first.
            std::vector<double> coords{lot.x, 0, 0, lot.x, 0, 1, lot.x + 1, 0, 1, lot.x + 1, 0, 0};
            if (lot.corners > 4) {
                coords.clear();
                for (std::uint32_t k = 0; k < lot.corners; ++k) {
                    // A circle of radius 0.5 about (x + 0.5, 0.5). It starts at (x, 0.5) and
                    // reaches (x + 0.5, 1) after a quarter, which is the same winding as the
                    // square, so both kinds of lot face the same way.
                    const double t = 2 * M_PI * k / lot.corners;
                    coords.insert(coords.end(), {lot.x + 0.5 - 0.5 * std::cos(t), 0, 0.5 + 0.5 * std::sin(t)});
                }
            }
            // One face that uses each corner once: the 12 coordinates of the square give the
            // indices 0 to 3 and the single count 4.
            std::vector<std::uint32_t> indices(coords.size() / 3);
            std::iota(indices.begin(), indices.end(), 0u);
            const std::uint32_t counts[] = {static_cast<std::uint32_t>(indices.size())};
            BuilderPtr attributes(mox::AttributeMapBuilder::create());
            // A lot without the attribute is a different input from one with an unknown UID, so an
            // empty UID sets nothing instead of an empty string.
            if (!lot.layerUID.empty())
                attributes->setString(L"/enc/layerUID", lot.layerUID.c_str());
            // The initial shape keeps reading its attribute map.
            attributeMaps.emplace_back(attributes->createAttributeMap());
            // The reference is used within this pass only; the next emplace_back may move the
            // elements of the vector.
            const MapPtr& attributeMap = attributeMaps.back();
            mox::InitialShapeBuilder* b = mox::InitialShapeBuilder::create();
            b->setGeometry(coords.data(), coords.size(), indices.data(), indices.size(), counts, 1, nullptr, 0);
            // A rule file nobody can resolve fails the derivation.
            b->setAttributes(fail ? L"missing.lbc" : L"rules.lbc", L"Lot", 0, lot.name.c_str(), attributeMap.get(),
                             map.get());
            shapes.emplace_back(b->createInitialShapeAndReset());
            b->destroy();
            raws.push_back(shapes.back().get());
        }
        // The setter runs here and once more below, so it must give the same result when repeated
        // and must not depend on being called once.
        MapPtr options = codecstest::encoderOptions(I3S, set);
        BuilderPtr final(mox::AttributeMapBuilder::createFromAttributeMap(options.get()));
        if (set)
            set(*final);
        options = MapPtr(final->createAttributeMap());
        const wchar_t* ids[] = {PROBE};
        const mox::AttributeMap* optionList[] = {options.get()};
        // Each run gets a new cache, so nothing an earlier run stored in its own can reach this
        // one.
        const moxx::MOXUtils::ObjectPtr<mox::CacheObject> cache(
            mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
        BuilderPtr generateOptions(mox::AttributeMapBuilder::create());
        // 0 is a real setting that some cases ask for, so "not set" has to be a negative number.
        if (workers >= 0)
            generateOptions->setInt(L"numberWorkerThreads", workers);
        const MapPtr generateMap(generateOptions->createAttributeMap());
        // Without callbacks of its own the run is heard by its recorder. The probe is the only
        // encoder requested, and the status returned does not cover exceptions from the encoder's
        // finish.
        return mox::generate(raws.data(), raws.size(), nullptr, ids, 1, optionList,
                             callbacks != nullptr ? callbacks : &out, cache.get(), nullptr, nullptr, generateMap.get());
    }

    Rules kind = Rules::PLAIN;
    // The generate call's worker threads; negative: the default.
    std::int32_t workers = -1;

    // A member rather than a local, so the maps last longer than the initial shapes, which go when
    // run() returns.
    std::vector<MapPtr> attributeMaps;
    // Counts what is left in the run's temporary folder, so a case can tell whether the encoder
    // cleaned up.
    PrivateTmp tmp;
    // Receives the entities, generate errors and statistics, unless run() is given other
    // callbacks.
    EntityRecorder out;
    Seen seen;
    // Called in Probe::finish between the copying of the state and the real finish. While it is
    // empty, package names are recorded as well.
    std::function<void(I3SEncoder&)> hook;
};

void strings(mox::AttributeMapBuilder& b, const wchar_t* key, std::vector<const wchar_t*> values) {
    b.setStringArray(key, values.data(), values.size());
}

auto layered(std::vector<const wchar_t*> uids, std::vector<const wchar_t*> names) {
    // Captures by value, because the setter runs later and more than once, when the argument lists
    // are gone. Without names the layerName option is left as validation makes it.
    return [=](mox::AttributeMapBuilder& b) {
        b.setBool(L"ignoreLayers", false);
        strings(b, L"layerUID", uids);
        if (!names.empty())
            strings(b, L"layerName", names);
    };
}

// Sums over all contents of the layer. The static cast relies on MergeableNodeContent being the
// kind that the tree stores.
std::size_t featureCount(const Seen::Layer& layer) {
    std::size_t n = 0;
    for (const auto& c : layer.contents)
        n += static_cast<const i3s::MergeableNodeContent&>(*c).featureCount();
    return n;
}

TEST(I3SEncoder, DefaultsMakeOnePackageNamedAfterTheBaseName) {
    I3SRun r;
    StandIn standIn;
    r.hook = [&](I3SEncoder& e) { writeStandInOnly(e, standIn); };
    EXPECT_EQ(r.run({{L"Lot1"}, {L"Lot2", L"", 3}}), mox::STATUS_OK);
    ASSERT_EQ(r.seen.layers.size(), 1u);
    EXPECT_EQ(r.seen.layers[0].name, "base_name");
    // Each lot makes one content with one feature: ids 1 and 2 are drawn, so the next is 3.
    EXPECT_EQ(r.seen.layers[0].contents.size(), 2u);
    EXPECT_EQ(r.seen.layers[0].nextFeatureId, 3u);
    ASSERT_EQ(r.out.entities.size(), 1u);
    EXPECT_EQ(r.out.entities[0].name, L"base_name.slpk");
    // Entry names stand uncompressed in a zip file, so a search in the raw bytes finds the path.
    EXPECT_NE(std::string(r.out.entities[0].head.begin(), r.out.entities[0].head.end())
                  .find("nodes/0/3dNodeIndexDocument.json.gz"),
              std::string::npos);
    EXPECT_TRUE(r.seen.finishError.empty()) << r.seen.finishError;
    // Nothing may stay behind in the temporary folder once the package has been handed over.
    EXPECT_EQ(r.tmp.entries(), 0u);
}

TEST(I3SEncoder, LayersRouteByUIDAndNameTheirPackages) {
    I3SRun r;
    // Lots A and C ask for b, the second layer. The UID of B matches no layer and D has none, so
    // both fall to the first, which makes two contents in each.
    EXPECT_EQ(r.run({{L"A", L"b"}, {L"B", L"unknown"}, {L"C", L"b"}, {L"D"}},
                    [](mox::AttributeMapBuilder& b) {
                        layered({L"a", L"b"}, {L"Roofs"})(b);
                        b.setString(L"baseName", L"city");
                    }),
              mox::STATUS_OK);
    ASSERT_EQ(r.seen.layers.size(), 2u);
    EXPECT_EQ(r.seen.layers[0].name, "Roofs");
    // One name was given for two layers, so the second takes the default name.
    EXPECT_EQ(r.seen.layers[1].name, "Layer");
    EXPECT_EQ(r.seen.layers[0].contents.size(), 2u);
    EXPECT_EQ(r.seen.layers[1].contents.size(), 2u);
    // Base name, layer index and layer name are joined by underscores, whereas the single package
    // of a run that ignores layers bears the base name alone.
    EXPECT_EQ(r.seen.layers[0].packageName, L"city_0_Roofs.slpk");
    EXPECT_EQ(r.seen.layers[1].packageName, L"city_1_Layer.slpk");
    // Feature ids are drawn per layer.
    EXPECT_EQ(r.seen.layers[1].nextFeatureId, 3u);
    EXPECT_TRUE(r.seen.finishError.empty()) << r.seen.finishError;
}

TEST(I3SEncoder, ADuplicateUIDTakesTheLaterLayerAndTheEarlierValues) {
    I3SRun r;
    EXPECT_EQ(r.run({{L"A", L"a"}},
                    [](mox::AttributeMapBuilder& b) {
                        layered({L"a", L"a"}, {L"First", L"Second"})(b);
                        // The granularities differ so that the feature count tells whose values
                        // apply: the first layer's gives 2 for the two leaves, the second's would
                        // give 1.
                        strings(b, L"layerFeatureGranularity", {L"FEATURE_PER_LEAF_SHAPE", L"FEATURE_PER_SHAPE"});
                    }),
              mox::STATUS_OK);
    ASSERT_EQ(r.seen.layers.size(), 2u);
    // Routing picks the later of the two equal UIDs, so the first layer gets no content.
    EXPECT_TRUE(r.seen.layers[0].contents.empty());
    ASSERT_EQ(r.seen.layers[1].contents.size(), 1u);
    // One feature per leaf: the two Part leaves.
    EXPECT_EQ(featureCount(r.seen.layers[1]), 2u);
    // Layer 0 drew nothing, so finish goes on to layer 1.
    EXPECT_TRUE(r.seen.finishError.empty()) << r.seen.finishError;
}

TEST(I3SEncoder, ValidatedOptionsWithoutLayerNamesMakeOneDefaultLayer) {
    I3SRun r;
    // No UID is given either, and validation supplies one. Compare
    // LayersWithoutUIDsReportEveryInitialShape, which puts an empty list back after validation.
    EXPECT_EQ(r.run({{L"A"}}, [](mox::AttributeMapBuilder& b) { b.setBool(L"ignoreLayers", false); }), mox::STATUS_OK);
    ASSERT_EQ(r.seen.layers.size(), 1u);
    EXPECT_EQ(r.seen.layers[0].packageName, L"base_name_0_Layer.slpk");
    EXPECT_EQ(r.seen.layers[0].contents.size(), 1u);
}

TEST(I3SEncoder, LooseOutputStaysBelowItsFolder) {
    // An empty expectation leaves the exact folder open: for "../x" only the general rules further
    // down apply, which are no ".." in the name and the usual path below some folder.
    for (const auto& [base, expected] :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"scene", L"scene/layers/0/"}, {L"../x", L""}}) {
        SCOPED_TRACE(codecstest::narrow(base));
        // C++17 does not let a lambda capture a structured binding, hence the copy.
        const std::wstring baseName = base;
        I3SRun r;
        StandIn standIn;
        r.hook = [&](I3SEncoder& e) { writeStandInOnly(e, standIn); };
        r.run({{L"A"}}, [&](mox::AttributeMapBuilder& b) {
            b.setBool(L"writePackage", false);
            b.setBool(L"compression", false);
            b.setString(L"baseName", baseName.c_str());
        });
        ASSERT_EQ(r.out.entities.size(), 1u);
        const std::wstring& name = r.out.entities[0].name;
        if (!expected.empty()) {
            EXPECT_EQ(name, expected + L"nodes/0/3dNodeIndexDocument.json");
        }
        EXPECT_EQ(name.find(L".."), std::wstring::npos) << codecstest::narrow(name);
        EXPECT_NE(name.find(L"/layers/0/nodes/0/3dNodeIndexDocument.json"), std::wstring::npos);
    }
}

TEST(I3SEncoder, SkipLeavesAnExistingPackageAlone) {
    I3SRun r;
    // Made after the run object, so it lies in that run's temporary folder and accounts for the
    // one entry counted at the end.
    testsupport::TempDir output;
    // Bears the name that the default options give the package, so the SKIP setting finds it in
    // the way.
    std::ofstream(output.path() / "base_name.slpk") << "old";
    StandIn standIn;
    r.hook = [&](I3SEncoder& e) { writeStandInOnly(e, standIn); };
    r.run({{L"A"}}, [&](mox::AttributeMapBuilder& b) {
        b.setString(L"existingFiles", L"SKIP");
        b.setString(L"outputPath", output.path().wstring().c_str());
    });
    EXPECT_TRUE(r.out.entities.empty());
    EXPECT_EQ(r.tmp.entries(), 1u); // the output folder alone
}

TEST(I3SEncoder, ARuleFailureFallsBackAndIsReportedOnce) {
    const std::wstring granularities[] = {L"FEATURE_PER_SHAPE", L"FEATURE_PER_LEAF_SHAPE"};
    // With workers the failed derivation reaches the turn through the shape's preparation ahead.
    for (const std::int32_t workers : {0, 4}) {
        for (const std::wstring& granularity : granularities) {
            SCOPED_TRACE(codecstest::narrow(granularity) + " workers " + std::to_string(workers));
            I3SRun r;
            r.workers = workers;
            // The last argument, true, makes the shapes ask for a rule file that the resolve map
            // does not list.
            r.run(
                {{L"Lot1"}},
                [&](mox::AttributeMapBuilder& b) { b.setString(L"featureGranularity", granularity.c_str()); }, true);
            ASSERT_EQ(r.out.generateErrors.size(), 1u);
            EXPECT_NE(r.out.generateErrors[0].find(L"I3SEncoder::encode"), std::wstring::npos)
                << codecstest::narrow(r.out.generateErrors[0]);
            // The fallback is one feature without reports at either granularity, as a failed
            // derivation has no leaves to divide it by.
            ASSERT_EQ(r.seen.layers[0].contents.size(), 1u);
            EXPECT_EQ(featureCount(r.seen.layers[0]), 1u);
            EXPECT_TRUE(r.seen.layers[0].contents[0]->getReportTypes().empty());
        }
    }
    // With errorFallback off nothing is stored for the shape and the encoder adds no message of
    // its own. The derivation may still report errors, so only the encoder's text is ruled out.
    I3SRun r;
    r.run(
        {{L"Lot1"}}, [](mox::AttributeMapBuilder& b) { b.setBool(L"errorFallback", false); }, true);
    EXPECT_TRUE(r.seen.layers[0].contents.empty());
    for (const std::wstring& e : r.out.generateErrors)
        EXPECT_EQ(e.find(L"I3SEncoder::encode"), std::wstring::npos);
}

TEST(I3SEncoder, LayersWithoutUIDsReportEveryInitialShape) {
    I3SRun r;
    // Set over validated options: validation never leaves the UIDs empty.
    r.run({{L"A"}, {L"B"}}, [](mox::AttributeMapBuilder& b) {
        b.setBool(L"ignoreLayers", false);
        b.setStringArray(L"layerUID", nullptr, 0);
    });
    EXPECT_TRUE(r.seen.layers.empty());
    // One error for each of the two lots. As no layer exists, finish has nothing to write and must
    // not throw either.
    ASSERT_EQ(r.out.generateErrors.size(), 2u);
    for (const std::wstring& e : r.out.generateErrors)
        EXPECT_NE(e.find(L"no layer for the initial shape: \"ignoreLayers\" is false and \"layerUID\" is empty"),
                  std::wstring::npos)
            << codecstest::narrow(e);
    EXPECT_TRUE(r.seen.finishError.empty());
}

TEST(I3SEncoder, CallbacksThatTakeNoOutputAreRefused) {
    I3SRun r;
    // Accepts the ordinary callbacks but offers no output interface, so generate has to refuse it
    // with a status instead of losing the output.
    struct Plain final : testsupport::AcceptingCallbacks<mox::Callbacks> {
    } plain;
    EXPECT_EQ(r.run({{L"A"}}, {}, false, &plain), mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
}

TEST(I3SEncoder, FeatureNamesAndReportsOfTheFillers) {
    // One option setting with the name report expected of each feature, in the order in which the
    // features are stored.
    struct Case {
        const char* name;
        std::function<void(mox::AttributeMapBuilder&)> set;
        bool fail;
        std::vector<std::pair<std::wstring, std::wstring>> names; // per feature: key, value ("" none)
    };
    const std::vector<Case> cases = {
        // The float report "name" pushes the feature name to "name_1".
        {"per initial shape", {}, false, {{L"name_1", L"Lot1"}}},
        {"per leaf shape",
         [](mox::AttributeMapBuilder& b) { b.setString(L"featureGranularity", L"FEATURE_PER_LEAF_SHAPE"); },
         false,
         {{L"name_1", L"Lot1.Part"}, {L"name_1", L"Lot1.Part"}}},
        {"no reports", [](mox::AttributeMapBuilder& b) { b.setBool(L"emitReports", false); }, false, {{L"", L""}}},
        {"fallback", {}, true, {{L"", L""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        I3SRun r;
        // Converted while the encoder (and so the store) lives.
        std::vector<std::shared_ptr<moxx::Reports>> featureReports;
        // A failing ASSERT returns from the lambda only, not from the test. The list then stays
        // empty, and the size check after the run reports it.
        r.hook = [&](I3SEncoder& e) {
            const auto contents = i3stest::storedContents(e.getState().layers[0]->getStore().getTree());
            ASSERT_EQ(contents.size(), 1u);
            const auto bundles = contents[0]->getMeshes();
            ASSERT_FALSE(bundles.empty());
            // Attribute entries run parallel to the features, one each, so their number is checked
            // against the expected names later.
            for (const auto& entry : static_cast<const i3s::AttributeStorageImpl&>(*bundles[0].attributes).entries)
                featureReports.push_back(entry.reports);
        };
        r.run({{L"Lot1"}}, c.set, c.fail);
        ASSERT_EQ(featureReports.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const auto& reports = featureReports[i];
            ASSERT_TRUE(reports);
            // Stays empty if no string report has the key, which is what the cases with an empty
            // key expect.
            std::wstring found;
            for (const auto& [key, value] : reports->strings)
                if (*key == c.names[i].first)
                    found = *value;
            EXPECT_EQ(found, c.names[i].second);
            // An empty key stands for a feature with no reports at all. Otherwise the float report
            // of the rule must have kept both its key and its value beside the renamed feature
            // name.
            if (c.names[i].first.empty())
                EXPECT_TRUE(reports->bools.empty() && reports->floats.empty() && reports->strings.empty());
            else
                EXPECT_TRUE(std::any_of(reports->floats.begin(), reports->floats.end(), [](const auto& f) {
                    return *f.first == L"name" && f.second == 1.0; // the rule's own "name" stays
                }));
        }
    }
}

TEST(I3SEncoder, ContentIdsGroupsAndEstimates) {
    I3SRun r;
    // Proves that the hook ran to its end: a failing ASSERT leaves the lambda early and this stays
    // false.
    bool checked = false;
    r.hook = [&](I3SEncoder& e) {
        const auto contents = i3stest::storedContents(e.getState().layers[0]->getStore().getTree());
        ASSERT_EQ(contents.size(), 2u);
        // Layer-wide feature ids: 1 and 2 in the first content, 3 and 4 in the second.
        auto& first = static_cast<i3s::MergeableNodeContent&>(*contents[0]);
        auto& second = static_cast<i3s::MergeableNodeContent&>(*contents[1]);
        // The two contents share no id, which the counts after uniting rely on: 2 features of its
        // own and 2 new ones make 4.
        EXPECT_TRUE(first.hasFeature(2));
        EXPECT_TRUE(second.hasFeature(4));
        EXPECT_FALSE(second.hasFeature(1));
        // Each Part is a 1 x 2 x 1 box of 12 triangles; the untextured material still takes one
        // 64 x 64 atlas cell, which is the larger number.
        EXPECT_EQ(first.estimateAtlasArea(), 64u * 64);
        // Geometry gives 2 * (132 * 12 + 16) = 3200 and the atlas 64 * 64 = 4096, so the estimate
        // is 4096.
        EXPECT_EQ(first.getSizeEstimate(), std::max<std::uint64_t>(2u * (132 * 12 + 16), 64u * 64));
        // Uniting brings absent features over and leaves present ones.
        second.unite(contents[0]);
        EXPECT_EQ(second.featureCount(), 4u);
        // Repeating the call changes nothing, because ids 1 and 2 are present by now.
        second.unite(contents[0]);
        EXPECT_EQ(second.featureCount(), 4u);
        // This call converts the content, so it has to come after both unions; the last step shows
        // that uniting fails from here on.
        const auto bundles = first.getMeshes();
        ASSERT_EQ(bundles.size(), 1u);
        EXPECT_EQ(bundles[0].mesh->getFeatureIds(), (std::vector<std::uint64_t>{1, 2}));
        // Generated geometry shares one element per feature; element ids are drawn layer-wide.
        std::set<std::uint64_t> elementIds;
        for (const auto& [id, elements] : bundles[0].mesh->features) {
            EXPECT_EQ(elements.size(), 1u);
            elementIds.insert(elements.begin()->first);
        }
        // Element ids begin at 0, unlike feature ids, which begin at 1.
        EXPECT_EQ(elementIds, (std::set<std::uint64_t>{0, 1}));
        // Both leaves come from the first lot, whose index is 0.
        EXPECT_EQ(bundles[0].mesh->initialShapes, (std::set<std::uint64_t>{0}));
        EXPECT_TRUE(first.converted);

        // A converted content cannot be united into another.
        try {
            second.unite(contents[0]);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Cannot unite with mesh - only with shape possible");
        }
        checked = true;
    };
    r.run({{L"A"}, {L"B", L"", 3}},
          [](mox::AttributeMapBuilder& b) { b.setString(L"featureGranularity", L"FEATURE_PER_LEAF_SHAPE"); });
    EXPECT_TRUE(checked);
}

// Content without instances never reaches the store; a layer left with features but no stored
// content is skipped with a warning instead of being written.
TEST(I3SEncoder, ContentWithoutInstancesIsNotStored) {
    // The first half builds its objects by hand, without an I3SRun, so the codecs have to be
    // started here.
    harness();
    I3SEncoderState state;
    struct Plain final : testsupport::AcceptingCallbacks<mox::Callbacks> {
    } plain;
    i3s::I3SCoordSys cs(&plain, true, L"32631", L"EPSG");
    i3s::Layer layer("L", 0, 2, &cs);
    i3s::MergeableNodeContent content(nullptr, &state, false, &layer);
    // Nothing collected for the whole initial shape: no id at all.
    content.finishInitialShape(0, nullptr);
    // Swaps in a new preparator with nothing in it, so the second call meets the other way of
    // being empty. Neither call may draw an id or add a feature.
    state.createPreparator().swap(content.sharedPreparator());
    content.finishInitialShape(0, nullptr);
    // The counter still stands at its first value, so finish would treat the layer as unused.
    EXPECT_EQ(layer.nextFeatureId, 1u);
    EXPECT_EQ(content.featureCount(), 0u);
    EXPECT_FALSE(content.hasInstances());

    I3SRun r;
    // Set up before the run, so that the warning given during finish is caught.
    testsupport::CapturingLogHandler log({mox::LOG_WARNING});
    // Makes layer 0 look as if four ids had been drawn, although it has no content because lot A
    // goes to layer b. That mismatch is what brings about the warning; with the counter at 1 the
    // layer would simply count as unused.
    r.hook = [](I3SEncoder& e) { e.getState().layers[0]->nextFeatureId = 5; };
    r.run({{L"A", L"b"}}, layered({L"a", L"b"}, {L"Empty", L"Full"}));
    EXPECT_TRUE(codecstest::logged(
        log, L"Encoder 'com.vorn.mox.codecs.I3SEncoder' : layer 'Empty' holds no geometry, nothing written."));
    EXPECT_TRUE(r.seen.finishError.empty()) << r.seen.finishError;
}

// A fill that fails on the second leaf (a report of another type): the leaves filled before the
// failure stay, the fallback feature comes beside them, and the host hears of it once.
TEST(I3SEncoder, LeafFeaturesStayBesideTheFallback) {
    I3SRun r;
    // Part reports p as a double and Odd reports it as a bool, so putting the reports of the
    // leaves together fails in the encoder.
    r.kind = Rules::CONFLICT;
    r.run({{L"Lot1"}},
          [](mox::AttributeMapBuilder& b) { b.setString(L"featureGranularity", L"FEATURE_PER_LEAF_SHAPE"); });
    ASSERT_EQ(r.out.generateErrors.size(), 1u);
    EXPECT_NE(r.out.generateErrors[0].find(L"Two reports with same name cannot have different types"),
              std::wstring::npos)
        << codecstest::narrow(r.out.generateErrors[0]);
    ASSERT_EQ(r.seen.layers[0].contents.size(), 1u);
    // If the fallback replaced the leaves, 1 would be left here, as after a failed derivation.
    EXPECT_EQ(featureCount(r.seen.layers[0]), 3u);
}

// The package an entity holds, checked by the outside readers.
nlohmann::json checkEntity(const EntityRecorder::Entity& entity) {
    // The folder is needed only during the check; the returned summary does not depend on it.
    // Callers must test the summary for null before reading from it.
    testsupport::TempDir dir;
    const auto path = dir.path() / "layer.slpk";
    writeFile(path, entity.head);
    return slpktest::checkPackage(path);
}

std::string maskUUIDs(std::string text) {
    // Matches only lower-case version 4 UUIDs, whose third group begins with 4 and whose fourth
    // begins with 8, 9, a or b. An identifier in another form stays in the text and can make two
    // runs differ.
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    return std::regex_replace(text, uuid, "UUID");
}

TEST(I3SEncoder, TwoLayersWriteCheckedPackagesOfTheirOwn) {
    if (!slpktest::haveCheckers())
        MOX_SKIP_WITHOUT_CHECKER("unzip or python3 not available");
    I3SRun r;
    // Lots A and C go to the first layer and B to the second, so each package has content to
    // check.
    ASSERT_EQ(r.run({{L"A", L"a"}, {L"B", L"b", 3}, {L"C", L"a", 6}},
                    [](mox::AttributeMapBuilder& b) {
                        layered({L"a", L"b"}, {L"First", L"Second"})(b);
                        b.setString(L"sceneType", L"Local");
                        b.setBool(L"writeLog", true);
                    }),
              mox::STATUS_OK);
    ASSERT_TRUE(r.seen.finishError.empty()) << r.seen.finishError;
    ASSERT_EQ(r.out.entities.size(), 2u);
    std::set<std::string> versions;
    for (const auto& entity : r.out.entities) {
        const nlohmann::json summary = checkEntity(entity);
        ASSERT_FALSE(summary.is_null());
        // Each package is a scene layer of its own, so the second layer is written as layer 0 too.
        EXPECT_EQ(summary["layer"]["id"], 0);
        EXPECT_EQ(summary["layer"]["href"], "./layers/0");
        EXPECT_EQ(summary["layer"]["spatialReference"], nlohmann::json::parse(R"({"wkid":32631,"latestWkid":32631})"));
        versions.insert(summary["layer"]["version"].get<std::string>());
        EXPECT_EQ(summary["layer"]["store"]["indexCRS"], "http://www.opengis.net/def/crs/EPSG/0/32631");
        EXPECT_EQ(summary["entries"].back(), "metadata.json");
    }
    // Each layer draws a version of its own; a shared one would leave a single element in the set.
    EXPECT_EQ(versions.size(), 2u);
    // Node reports (0) and geometry reports (1) went to the host.
    std::set<mox::ContentType> types;
    // Gathered in a set, since only the kinds of report matter here and not their number or order.
    for (const auto& [handle, type] : r.out.statistics)
        types.insert(type);
    EXPECT_EQ(types, (std::set<mox::ContentType>{mox::CT_UNDEFINED, mox::CT_GEOMETRY}));
}

TEST(I3SEncoder, TheEntriesOfASmallSceneInTheirOrder) {
    if (!slpktest::haveCheckers())
        MOX_SKIP_WITHOUT_CHECKER("unzip or python3 not available");
    I3SRun r;
    ASSERT_EQ(r.run({{L"A"}, {L"B", L"", 3}}, [](mox::AttributeMapBuilder& b) { b.setString(L"sceneType", L"Local"); }),
              mox::STATUS_OK);
    ASSERT_EQ(r.out.entities.size(), 1u);
    const nlohmann::json summary = checkEntity(r.out.entities[0]);
    ASSERT_FALSE(summary.is_null());
    // One R-tree leaf (both lots) wrapped under a new root: the leaf is node 1.
    const std::vector<std::string> expected = {
        "nodes/1/shared/sharedResource.json.gz",
        "nodes/1/attributes/f_0/0.bin.gz",
        "nodes/1/attributes/f_1/0.bin.gz",
        "nodes/1/attributes/f_2/0.bin.gz",
        "nodes/1/attributes/f_3/0.bin.gz",
        "nodes/1/attributes/f_4/0.bin.gz",
        "nodes/1/attributes/f_5/0.bin.gz",
        "nodes/1/attributes/f_6/0.bin.gz",
        "nodes/1/geometries/0.bin.gz",
        "nodes/1/features/0.json.gz",
        "nodes/1/3dNodeIndexDocument.json.gz",
        "nodes/0/3dNodeIndexDocument.json.gz",
        "nodes/root/3dNodeIndexDocument.json.gz",
        "nodepages/0.json.gz",
        "statistics/f_1/0.json.gz",
        "statistics/f_2/0.json.gz",
        "statistics/f_3/0.json.gz",
        "statistics/f_4/0.json.gz",
        "statistics/f_5/0.json.gz",
        "statistics/f_6/0.json.gz",
        "3dSceneLayer.json.gz",
        "metadata.json",
    };
    // The order counts. The resources of a node come before its index document, the leaf before
    // its parent, and the layer document and metadata last. Field f_0 holds the object ids and is
    // the one attribute without a statistics file.
    EXPECT_EQ(summary["entries"].get<std::vector<std::string>>(), expected);
    // Nodes 0 and 1 are counted; the second root document under nodes/root is not.
    EXPECT_EQ(summary["metadata"], nlohmann::json::parse(R"({"nodeCount":2})"));
    // Both lots share the leaf, each with its one feature.
    EXPECT_EQ(summary["nodes"]["1"]["featureIds"], nlohmann::json::parse("[1,2]"));
    const nlohmann::json layer = summary["layer"];
    EXPECT_EQ(layer["store"]["resourcePattern"],
              nlohmann::json::parse(R"(["3dNodeIndexDocument","SharedResource","Geometry","Texture","Attributes"])"));
    EXPECT_EQ(
        layer["nodePages"],
        nlohmann::json::parse(R"({"nodesPerPage":64,"rootIndex":0,"lodSelectionMetricType":"maxScreenThreshold"})"));
    // Compared as text, so key order and number format count too, which a comparison of parsed
    // JSON would overlook. A failure prints the text with its UUIDs unmasked.
    EXPECT_EQ(maskUUIDs(summary["layerText"].get<std::string>()), GOLDEN_LAYER) << summary["layerText"];
    // The second root document: "root", no lodSelection, geometryData though nothing is written there.
    const nlohmann::json root = nlohmann::json::parse(summary["rootText"].get<std::string>());
    EXPECT_EQ(root["id"], "root");
    EXPECT_FALSE(root.contains("lodSelection"));
    EXPECT_EQ(root["geometryData"], nlohmann::json::parse(R"([{"href":"./geometries/0"}])"));
    EXPECT_EQ(root["parentNode"], nullptr);
    EXPECT_EQ(root["sharedResource"], nullptr);
    EXPECT_EQ(root["featureData"], nullptr);
    EXPECT_EQ(root["neighbors"], nlohmann::json::array());
    EXPECT_EQ(root["textureData"], nlohmann::json::array());
    EXPECT_EQ(root["attributeData"], nlohmann::json::array());
    // The root's only child is the leaf, node 1.
    EXPECT_EQ(root["children"].size(), 1u);
}

TEST(I3SEncoder, LooseOutputAndNoCompression) {
    if (!slpktest::haveCheckers())
        MOX_SKIP_WITHOUT_CHECKER("unzip or python3 not available");
    for (const bool compression : {true, false}) {
        SCOPED_TRACE(compression);
        I3SRun r;
        ASSERT_EQ(r.run({{L"A"}, {L"B", L"", 3}},
                        [&](mox::AttributeMapBuilder& b) {
                            b.setString(L"sceneType", L"Local");
                            b.setBool(L"writePackage", false);
                            b.setBool(L"compression", compression);
                            b.setString(L"baseName", L"scene");
                        }),
                  mox::STATUS_OK);
        testsupport::TempDir dir;
        for (const auto& entity : r.out.entities) {
            const std::wstring prefix = L"scene/layers/0/";
            // A search with rfind at position 0 tests for a prefix.
            ASSERT_EQ(entity.name.rfind(prefix, 0), 0u) << codecstest::narrow(entity.name);
            // With compression each file except metadata.json carries .gz, and without it none
            // does, so the two sides must agree in both passes.
            EXPECT_EQ(entity.name.find(L".gz") != std::wstring::npos,
                      compression && entity.name != prefix + L"metadata.json")
                << codecstest::narrow(entity.name);
            // Rebuilds the layer folder without its prefix, so the checker meets the same layout
            // as inside a package.
            const auto path = dir.path() / codecstest::narrow(entity.name.substr(prefix.size()));
            std::filesystem::create_directories(path.parent_path());
            writeFile(path, entity.head);
        }
        const nlohmann::json summary = slpktest::checkPackage(dir.path());
        ASSERT_FALSE(summary.is_null());
        EXPECT_EQ(summary["metadata"], nlohmann::json::parse(R"({"nodeCount":2})"));
    }
}

// What a package holds, entry by entry in order, gzip members decompressed and UUIDs masked.
std::vector<std::pair<std::string, std::string>> packageContents(const EntityRecorder::Entity& entity) {
    testsupport::TempDir dir;
    writeFile(dir.path() / "p.slpk", entity.head);
    // Members are unpacked first, because the UUIDs to be masked sit inside the compressed data.
    // The bytes travel as hex digits, since JSON text cannot carry arbitrary binary data.
    const auto result = runPython(dir,
                                  "import sys, zipfile, gzip, json\n"
                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                  "out = []\n"
                                  "for i in z.infolist():\n"
                                  "    d = z.read(i)\n"
                                  "    if i.filename.endswith('.gz'):\n"
                                  "        d = gzip.decompress(d)\n"
                                  "    out.append([i.filename, d.hex()])\n"
                                  "print(json.dumps(out))\n",
                                  testsupport::shellQuote((dir.path() / "p.slpk").string()));
    // EXPECT and not ASSERT, because googletest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& e : nlohmann::json::parse(result.output)) {
        std::string bytes;
        const std::string hex = e[1].get<std::string>();
        // Two digits make one byte: "50" becomes 0x50.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        entries.emplace_back(e[0].get<std::string>(), maskUUIDs(bytes));
    }
    return entries;
}

TEST(I3SEncoder, WorkerThreadsDoNotChangeThePackage) {
    if (!slpktest::haveCheckers())
        MOX_SKIP_WITHOUT_CHECKER("unzip or python3 not available");
    // Lots heavy enough for several R-tree leaves, whose contents convert in pieces.
    std::vector<Lot> lots;
    // Each lot is a ring of 300 corners and 1 wide; at steps of 3 no two of them touch.
    for (int i = 0; i < 24; ++i)
        lots.push_back({L"Lot" + std::to_wstring(i), L"", 3.0 * i, 300});
    struct Case {
        std::int32_t workers;
        bool serialFinish; // the layer written without the request's tasks, on the calling thread
    };
    std::vector<std::vector<std::pair<std::string, std::string>>> runs;
    std::vector<std::uint64_t> leaves;
    // The run with 0 workers is the reference for the two others. The last one uses workers for
    // encoding but not for writing the layer.
    for (const Case c : {Case{0, false}, Case{4, false}, Case{4, true}}) {
        SCOPED_TRACE(std::to_string(c.workers) + (c.serialFinish ? " serial finish" : ""));
        I3SRun r;
        r.workers = c.workers;
        // The hook runs after all shapes are encoded and just before the real finish, so clearing
        // the tasks there makes only the writing serial.
        if (c.serialFinish)
            r.hook = [](I3SEncoder& e) { const_cast<I3SEncoderState&>(e.getState()).tasks = nullptr; };
        ASSERT_EQ(r.run(lots, [](mox::AttributeMapBuilder& b) { b.setString(L"sceneType", L"Local"); }),
                  mox::STATUS_OK);
        ASSERT_EQ(r.out.entities.size(), 1u);
        ASSERT_FALSE(checkEntity(r.out.entities[0]).is_null());
        runs.push_back(packageContents(r.out.entities[0]));
    }
    // Three empty lists would compare equal and prove nothing, so the reference must hold entries.
    ASSERT_FALSE(runs[0].empty());
    std::size_t geometries = 0;
    // Counts the geometry entries of the reference run, to make sure that the scene really spreads
    // over several nodes and the comparison covers more than a single leaf.
    for (const auto& [name, bytes] : runs[0])
        geometries += name.find("geometries/") != std::string::npos ? 1 : 0;
    // Two leaves and their parent at least.
    EXPECT_GE(geometries, 3u);
    // Entry names, their order and the unpacked bytes all have to agree; only the UUIDs may differ
    // between runs.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

} // namespace
