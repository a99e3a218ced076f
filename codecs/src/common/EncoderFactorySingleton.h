#pragma once

#include "moxx/Encoder.h"
#include "moxx/Singleton.h"

namespace common {

// The factory of one encoder class: built once from the encoder's description (buildEncoderInfo
// of the concrete factory) and registered with the extension manager, which owns it. create
// makes the encoder under the factory's identifier.
template <typename Factory, typename EncoderClass, typename Validator>
class EncoderFactorySingleton : public moxx::EncoderFactory, public moxx::Singleton<Factory> {
public:
    using EncoderType = EncoderClass;
    using ValidatorType = Validator;

    // Takes ownership of info (from a moxx::EncoderInfoBuilder).
    explicit EncoderFactorySingleton(const mox::EncoderInfo* info) : moxx::EncoderFactory(info) {}
    ~EncoderFactorySingleton() override = default;

    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return new EncoderClass(getID(), options, callbacks);
    }
};

} // namespace common
