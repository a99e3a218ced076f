#include "vm/DerivationContext.h"

#include "rules/LBC.h"

#include <stdexcept>
#include <string>

DerivationContext::DerivationContext(std::shared_ptr<LBC> lbc, const EnvironmentSettings& settings)
    : lbc(std::move(lbc)), settings(std::make_unique<EnvironmentSettings>(settings)) {}

DerivationContext::~DerivationContext() = default;

std::int64_t DerivationContext::getMaxArraySize() const {
    return settings->maxArraySize > 0 ? settings->maxArraySize : 0;
}

void checkMaxArraySize(std::uint64_t length, std::uint64_t maximum) {
    if (maximum < length)
        throw std::runtime_error("Array size " + std::to_string(length) + " exceeds maximum size " +
                                 std::to_string(maximum));
}
