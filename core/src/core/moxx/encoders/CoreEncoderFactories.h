#pragma once

#include "core/moxx/encoders/AttributeEvalEncoder.h"
#include "core/moxx/encoders/LumoErrorEncoder.h"
#include "core/moxx/encoders/LumoPrintEncoder.h"
#include "core/moxx/encoders/LumoReportEncoder.h"
#include "core/moxx/encoders/OcclusionEncoder.h"
#include "core/moxx/extensions/CoreFactories.h"
#include "moxx/Encoder.h"

// The base of the core's encoder factories, and the factories of its five encoders: each makes its
// encoder under the identifier of its row.
namespace CoreFactories {

// Base of the core's encoder factories: the description is built from the row (content type and
// texts, "errorHandling" = 2 and the row's options as defaults, the enumerants of
// "errorHandling"). A concrete factory adds only its create.
class CoreEncoderFactory : public moxx::EncoderFactory {
protected:
    explicit CoreEncoderFactory(const EncoderRow& row);
};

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
