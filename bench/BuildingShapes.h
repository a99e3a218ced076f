#pragma once

// The 1,000 buildings of the benchmarks: the example host's timing footprints (rectangles and
// L-shapes, the host's seed, so that "--timing" generates the same set) as initial shapes that
// start the rule "Lot" of one rule file served from memory as "building.lbc".

#include "Footprints.h"
#include "mox/AttributeMap.h"
#include "mox/InitialShape.h"
#include "mox/ResolveMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchsupport {

inline constexpr std::size_t BUILDINGS = 1000;
inline constexpr std::uint32_t FOOTPRINT_SEED = 4711;

// One rule served from memory as "building.lbc" and the 1,000 (or count) initial shapes that start
// it, each with `layerUID` as its "/enc/layerUID" when given (the layered encoders ask for one, the
// scene encoder for an elevation mode too).
struct RuleShapes {
    explicit RuleShapes(const std::vector<std::uint8_t>& bytes, const wchar_t* layerUID = nullptr,
                        std::size_t count = BUILDINGS)
        : rule(bytes) {
        if (rule.empty())
            throw std::runtime_error("the rule cannot be read");
        const auto uri = moxx::URIUtils::createMemoryURI(rule.data(), rule.size(), L".lbc");
        moxx::MOXUtils::ObjectPtr<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
        mapBuilder->addEntry(L"building.lbc", uri->getWideString().c_str(), 0);
        map = moxx::MOXUtils::ObjectPtr<const mox::ResolveMap>(mapBuilder->createResolveMap());

        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
        if (layerUID != nullptr) {
            attributes->setString(L"/enc/layerUID", layerUID);
            attributes->setString(L"/enc/layerName", L"");
            attributes->setString(L"/enc/com.vorn.mox.codecs.VistelEncoder/elevationMode", L"relativeToGround");
        }
        noAttributes = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(attributes->createAttributeMap());
        moxx::MOXUtils::ObjectPtr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
        const std::vector<host::Footprint> footprints = host::makeTimingFootprints(count, FOOTPRINT_SEED);
        for (std::size_t i = 0; i < footprints.size(); ++i) {
            const host::Footprint& f = footprints[i];
            builder->setGeometry(f.coords.data(), f.coords.size(), f.indices.data(), f.indices.size(),
                                 f.faceCounts.data(), f.faceCounts.size(), nullptr, 0);
            const std::wstring name = L"lot" + std::to_wstring(i);
            builder->setAttributes(L"building.lbc", L"Lot", static_cast<std::int32_t>(i), name.c_str(),
                                   noAttributes.get(), map.get());
            owned.emplace_back(builder->createInitialShapeAndReset());
            shapes.push_back(owned.back().get());
        }
    }

    std::vector<std::uint8_t> rule;
    moxx::MOXUtils::ObjectPtr<const mox::ResolveMap> map;
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> noAttributes; // or the layer's only

    std::vector<moxx::MOXUtils::ObjectPtr<const mox::InitialShape>> owned;
    std::vector<const mox::InitialShape*> shapes;
};

// The started library with the codecs (BuildingsBench.cpp); call before making RuleShapes.
void startBuildingsLibrary();
// mox::generate of the rule's initial shapes at state.range(0) workers, derivation only: every
// shape tree is derived and walked, nothing is written (BuildingsBench.cpp).
void deriveBuildings(benchmark::State& state, const RuleShapes& rule);

} // namespace benchsupport
