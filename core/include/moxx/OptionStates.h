#pragma once

#include "mox/API.h"
#include "moxx/MOXUtils.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox

namespace moxx {

// The state of each option of an encoder: enabled, disabled or hidden, as a validator sets it.
class MOX_CORE_API OptionStates {
public:
    enum State : std::int32_t {
        ENABLED = 0,
        DISABLED = 1,
        HIDDEN = 2,
    };

    // The option keys in key order; the pointers stay valid while the object lives.
    virtual const std::vector<const std::wstring*>& getKeys() const = 0;
    // StatusException 23 for a key that is not held.
    virtual std::int32_t getState(const std::wstring& key) const = 0;
    // Stores any value; StatusException 23 for a key that is not held.
    virtual void setState(const std::wstring& key, std::int32_t state) = 0;
    virtual ~OptionStates();

protected:
    OptionStates();
    OptionStates(const OptionStates&) = default;
    OptionStates& operator=(const OptionStates&) = default;
};

// An encoder's option check: it corrects values by writing them into the builder and sets
// states. options is a snapshot of the values the builder holds.
class MOX_CORE_API EncodeOptionsValidator {
public:
    virtual ~EncodeOptionsValidator();
    virtual void validate(MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                          MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                          std::shared_ptr<OptionStates>& states) = 0;

protected:
    EncodeOptionsValidator();
    EncodeOptionsValidator(const EncodeOptionsValidator&) = default;
    EncodeOptionsValidator& operator=(const EncodeOptionsValidator&) = default;
};

} // namespace moxx
