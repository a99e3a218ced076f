#pragma once

#include "common/JsonNumbers.h"

// The process-wide rounding records of the JSON writers, each made once on first use.
namespace common::json {

// Step 0.001: three decimals.
const Precision& milliPrecision();
// Step 0.0001: four decimals.
const Precision& tenThousandthPrecision();

} // namespace common::json
