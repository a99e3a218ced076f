/*
 * Holds each rounding record in a function-local static, which C++ initialises once even under
 * concurrent first calls.
 */
#include "common/JsonPrecisionRecords.h"

namespace common::json {

const Precision& milliPrecision() {
    static const Precision record = makePrecision(0.001);
    return record;
}

const Precision& tenThousandthPrecision() {
    static const Precision record = makePrecision(0.0001);
    return record;
}

} // namespace common::json
