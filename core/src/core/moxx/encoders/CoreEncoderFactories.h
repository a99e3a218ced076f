#pragma once

#include "core/moxx/encoders/AttributeEvalEncoder.h"
#include "core/moxx/extensions/CoreFactories.h"
#include "core/moxx/encoders/LumoErrorEncoder.h"
#include "core/moxx/encoders/LumoPrintEncoder.h"
#include "core/moxx/encoders/LumoReportEncoder.h"
#include "core/moxx/encoders/OcclusionEncoder.h"

// The factories of the core's five encoders: each makes its encoder under the identifier of its
// row.
namespace CoreFactories {

template <typename EncoderClass, const EncoderRow& Row> class CoreEncoderFactoryOf : public CoreEncoderFactory {
public:
    CoreEncoderFactoryOf() : CoreEncoderFactory(Row) {}
    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return new EncoderClass(Row.id, options, callbacks);
    }
};

class LumoPrintEncoderFactory final : public CoreEncoderFactoryOf<LumoPrintEncoder, LUMO_PRINT_ENCODER> {};
class LumoErrorEncoderFactory final : public CoreEncoderFactoryOf<LumoErrorEncoder, LUMO_ERROR_ENCODER> {};
class LumoReportEncoderFactory final : public CoreEncoderFactoryOf<LumoReportEncoder, LUMO_REPORT_ENCODER> {};
class AttributeEvalEncoderFactory final : public CoreEncoderFactoryOf<AttributeEvalEncoder, ATTRIBUTE_EVAL_ENCODER> {};
class OcclusionEncoderFactory final : public CoreEncoderFactoryOf<OcclusionEncoder, OCCLUSION_ENCODER> {};

} // namespace CoreFactories
