#pragma once

// Web scene tests: initial shapes with the layer attributes both encoders require, assembled
// rules, output callbacks that keep every entity, and the outside checker (Python's json, gzip,
// base64 and struct, GDAL for the embedded images).

#include "EncoderSupport.h"
#include "UnitSupport.h"
#include "VistelOutput.h"

#include "mox/Cache.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "moxx/GenerateContext.h"
#include "util/common/StringUtils.h"
#include "vistel/VistelOptions.h"

#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vistelt {

using namespace codecstest;
using Json = nlohmann::ordered_json;
using Options = std::function<void(mox::AttributeMapBuilder&)>;

inline const wchar_t* const SCENE = L"com.vorn.mox.codecs.VistelEncoder";
inline const wchar_t* const OBJECTS = L"com.vorn.mox.codecs.VistelObjectEncoder";
inline const std::string S = "Ljava/lang/String;";

// A start rule Lot with the given code (and the never-run rule Zero at index 0).
inline std::string ruleFile(const std::string& lotCode) {
    return "class T\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\npool rule:Zero()V\n"
           "method Zero ()V\n  is-rule\n  code\n    return\n  end\nend\n"
           "method Lot ()V\n  is-rule\n  code\n" +
           lotCode + "    return\n  end\nend\n";
}
inline std::string reportFloat(const std::string& key, double value) {
    return "    ldc \"" + key + "\"\n    ldc2_w " + std::to_string(value) + "\n    invokestatic builtin:report(" + S +
           "D)V\n";
}
inline std::string reportBool(const std::string& key, bool value) {
    return "    ldc \"" + key + "\"\n    iconst_" + (value ? "1" : "0") + "\n    invokestatic builtin:report(" + S +
           "Z)V\n";
}
inline const std::string FOOTPRINT_RULES = ruleFile("");
inline const std::string BOX_RULES = ruleFile("    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n");

// One initial shape: footprint, layer attributes and optional per-face texture.
struct Lot {
    std::wstring name;
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> counts;
    std::wstring layerUID = L"L0";
    std::wstring layerName = L"layer";
    Options attributes = {};
    std::wstring texture = {};
    std::vector<double> uvs = {};
    // Without the layer and elevation attributes the encoders refuse the shape.
    bool layerAttributes = true;
    // A resolve-map key of a geometry asset that replaces the footprint.
    std::wstring geometryKey = {};
};

inline Lot quadLot(const std::wstring& name, double x = 0, double z = 0, const std::wstring& layer = L"L0") {
    Lot lot{name, {x, 0, z, x, 0, z + 1, x + 1, 0, z + 1, x + 1, 0, z}, {0, 1, 2, 3}, {4}};
    lot.layerUID = layer;
    return lot;
}

inline Lot texturedLot(const std::wstring& name, const std::wstring& texture, double x = 0,
                       const std::wstring& layer = L"L0") {
    Lot lot = quadLot(name, x, 0, layer);
    lot.texture = texture;
    lot.uvs = {0, 0, 0, 1, 1, 1, 1, 0};
    return lot;
}

// The writes of an entity joined with commas.
inline std::string joined(const SceneOutput::Entity& e) {
    std::string out;
    for (const std::string& chunk : e.chunks)
        out += (out.empty() ? "" : ",") + chunk;
    return out;
}

// The encoder's validated options with the given values set first.
inline MapPtr validatedOptions(const std::wstring& id, const Options& set) {
    return encoderOptions(id, set);
}

// One generate request over the lots with the given encoder (the rule served as "rules.lbc").
class Generation {
public:
    // extra: more resolve-map entries (key, URI).
    explicit Generation(const std::string& rules = FOOTPRINT_RULES,
                        std::vector<std::pair<std::wstring, std::wstring>> extra = {})
        : ruleBytes(testsupport::lbc::assemble(rules)), resolveMap(makeResolveMap(withRules(extra))),
          cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT)) {}

    mox::Status run(const std::wstring& encoder, const std::vector<Lot>& lots, const Options& set = {},
                    std::int32_t workers = 0) {
        std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> shapes;
        std::vector<const mox::InitialShape*> raw;
        for (const Lot& lot : lots) {
            shapes.emplace_back(makeShape(lot));
            raw.push_back(shapes.back().get());
        }
        const MapPtr options = validatedOptions(encoder, set);
        const wchar_t* ids[] = {encoder.c_str()};
        const mox::AttributeMap* optionList[] = {options.get()};
        BuilderPtr generateOptions(mox::AttributeMapBuilder::create());
        generateOptions->setInt(L"numberWorkerThreads", workers);
        const MapPtr generateMap(generateOptions->createAttributeMap());
        return mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList, &output, cache.get(), nullptr,
                             nullptr, generateMap.get());
    }

    moxx::MOXUtils::ObjectPtr<const mox::InitialShape> makeShape(const Lot& lot) const {
        mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
        if (!lot.geometryKey.empty())
            EXPECT_EQ(builder->resolveGeometry(lot.geometryKey.c_str(), resolveMap.get(), cache.get()), mox::STATUS_OK);
        else
            EXPECT_EQ(builder->setGeometry(lot.coords.data(), lot.coords.size(), lot.indices.data(), lot.indices.size(),
                                           lot.counts.data(), lot.counts.size(), nullptr, 0),
                      mox::STATUS_OK);
        if (!lot.texture.empty()) {
            EXPECT_EQ(builder->setUVs(lot.uvs.data(), lot.uvs.size(), lot.indices.data(), lot.indices.size(),
                                      lot.counts.data(), lot.counts.size(), 0),
                      mox::STATUS_OK);
            std::vector<const wchar_t*> keys(lot.counts.size(), lot.texture.c_str());
            EXPECT_EQ(builder->resolveTextures(keys.data(), keys.size(), nullptr, lot.counts.size(), resolveMap.get(),
                                               nullptr),
                      mox::STATUS_OK);
        }
        BuilderPtr attributes(mox::AttributeMapBuilder::create());
        if (lot.layerAttributes) {
            attributes->setString(L"/enc/layerUID", lot.layerUID.c_str());
            attributes->setString(L"/enc/layerName", lot.layerName.c_str());
            for (const wchar_t* id : {SCENE, OBJECTS})
                attributes->setString(VistelObjectOptions::elevationModeKey(id).c_str(), L"relativeToGround");
        }
        if (lot.attributes)
            lot.attributes(*attributes);
        // The initial shape refers to its attribute map, which must outlive it.
        attributeMaps.emplace_back(attributes->createAttributeMap());
        builder->setAttributes(L"rules.lbc", L"Lot", 0, lot.name.empty() ? nullptr : lot.name.c_str(),
                               attributeMaps.back().get(), resolveMap.get());
        moxx::MOXUtils::ObjectPtr<const mox::InitialShape> shape(builder->createInitialShapeAndReset());
        builder->destroy();
        return shape;
    }

    // The scene entity's bytes, plain.
    const std::string& scene(const std::wstring& name = L"base_name.tfs") const {
        static const std::string none;
        const SceneOutput::Entity* e = output.entity(name);
        EXPECT_NE(e, nullptr);
        return e != nullptr ? e->bytes : none;
    }

    std::vector<std::uint8_t> ruleBytes;
    ResolveMapPtr resolveMap;
    moxx::MOXUtils::ObjectPtr<mox::CacheObject> cache;
    SceneOutput output;
    mutable std::vector<MapPtr> attributeMaps;

private:
    std::vector<std::pair<std::wstring, std::wstring>> withRules(std::vector<std::pair<std::wstring, std::wstring>> e) {
        e.emplace_back(L"rules.lbc",
                       moxx::URIUtils::createMemoryURI(ruleBytes.data(), ruleBytes.size(), L".lbc")->getWideString());
        return e;
    }
};

// A generate context over given initial shapes, for the record writers.
struct TestContext : moxx::GenerateContext {
    TestContext(const std::vector<const mox::InitialShape*>& shapes, mox::Callbacks* callbacks)
        : moxx::GenerateContext(shapes.data(), nullptr, shapes.size(), callbacks, nullptr, {}) {}
};

inline Json parse(const std::string& text) {
    return Json::parse(text);
}

// The checker's answer on bytes written to a file.
inline testsupport::CommandResult outsideCheck(const std::string& mode, const std::string& bytes) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "document";
    std::ofstream(path, std::ios::binary) << bytes;
    return testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                   testsupport::shellQuote(MOX_CODECS_TEST_DATA "/vistel_check.py") + " " + mode + " " +
                                   testsupport::shellQuote(path.string()) + " 2>&1");
}

// Python's json, gzip, base64 and struct (and GDAL for textures) accept the scene.
inline void expectOutsideAccepts(const std::string& mode, const std::string& bytes) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    const auto result = outsideCheck(mode, bytes);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("ok"), std::string::npos) << result.output;
}

} // namespace vistelt
