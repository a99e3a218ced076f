#pragma once

#include "moxx/MOXUtils.h"
#include "moxx/OptionStates.h"

#include <memory>
#include <utility>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox

namespace common {

// An encoder's option check with the name preparator that legalises its base name: check reads
// the snapshot of the requested options, writes corrections into the builder and sets states.
template <class Names> class NamingOptionsValidator : public moxx::EncodeOptionsValidator {
public:
    using Check = void (*)(const mox::AttributeMap* options, mox::AttributeMapBuilder& builder,
                           const std::shared_ptr<moxx::OptionStates>& states, Names& names);

    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) final {
        check(options.get(), *optionsBuilder, states, *names);
    }

protected:
    NamingOptionsValidator(Check check, std::unique_ptr<Names> names) : check(check), names(std::move(names)) {}

private:
    Check check;
    std::unique_ptr<Names> names;
};

} // namespace common
