#pragma once

#include "BuildingShapes.h"

#include <benchmark/benchmark.h>

namespace benchsupport {

// mox::generate over the rule's initial shapes with state.range(0) workers, deriving every shape
// tree and writing nothing (BuildingsBench.cpp).
void generateDerived(benchmark::State& state, const RuleShapes& rule);

} // namespace benchsupport
