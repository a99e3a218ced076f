#pragma once

#include "vm/EnvironmentSettings.h"

#include <cstdint>
#include <memory>

class LBC;

// The state of one initial shape's derivation that every processor of its shape tree shares:
// the linked compiled rule and the packed environment settings.
class DerivationContext {
public:
    // A context over an already linked rule and a settings record, without an initial shape.
    DerivationContext(std::shared_ptr<LBC> lbc, const EnvironmentSettings& settings);
    DerivationContext(const DerivationContext&) = delete;
    DerivationContext& operator=(const DerivationContext&) = delete;
    virtual ~DerivationContext();

    // The maxArraySize setting; 0 for a setting of 0 or below.
    std::int64_t getMaxArraySize() const;

    std::shared_ptr<LBC> lbc;
    std::unique_ptr<EnvironmentSettings> settings;
};

// Throws std::runtime_error "Array size <length> exceeds maximum size <maximum>" when maximum is
// less than length.
void checkMaxArraySize(std::uint64_t length, std::uint64_t maximum);
