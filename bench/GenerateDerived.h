#pragma once

#include "BuildingShapes.h"

#include <benchmark/benchmark.h>

namespace benchsupport {

// mox::generate over the rule's initial shapes with state.range(0) workers, deriving every shape
// tree and writing nothing (BuildingsBench.cpp).
void generateDerived(benchmark::State& state, const RuleShapes& rule);

// The benchmarks' facade rule (the facade sample with split windows and extruded panes) and
// its 1,000 buildings (BuildingsBench.cpp).
const RuleShapes& facadeShapes();
// mox::generate of the rule's shapes with state.range(0) workers through the encoder (validated
// options from the requested ones) into memory; reports buildings per second and allocations.
void generateEncoded(benchmark::State& state, const RuleShapes& rule, const wchar_t* encoder,
                     const mox::AttributeMap* requestedOptions);

} // namespace benchsupport
