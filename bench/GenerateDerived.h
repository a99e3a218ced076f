#pragma once

#include "BuildingShapes.h"
#include "mox/OutputCallbacks.h"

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
// The same into output instead of memory.
void generateEncodedTo(benchmark::State& state, const RuleShapes& rule, const wchar_t* encoder,
                       const mox::AttributeMap* requestedOptions, mox::SimpleOutputCallbacks& output);
// The facade rule on 10,000 buildings: the first 1,000 are facadeShapes()'s.
const RuleShapes& cityFacadeShapes();

} // namespace benchsupport
