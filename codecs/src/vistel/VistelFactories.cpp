/*
 * Builds the encoder infos of the object encoder and the scene encoder and wraps each in a newly
 * allocated factory. Both functions pass the fixed facts through describe, then hand
 * assembleEncoderInfo the hooks for option defaults, validation, annotation and initial shape
 * attributes. The two differ in id, texts, file extension, option classes and in which shared
 * option rows they ask for.
 */
#include "vistel/VistelFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "moxx/EncoderInfoBuilder.h"

#include <memory>

namespace {

common::EncoderDescription describe(const wchar_t* id, const wchar_t* name, const wchar_t* description,
                                    const wchar_t* extension, common::SharedOptionRows shared) {
    // Shared option rows the caller doesn't name keep their default, so the object encoder asks
    // for the error fallback alone.
    return {.type = mox::CT_GEOMETRY,
            .id = id,
            .name = name,
            .description = description,
            .extensions = {extension},
            .icon = common::icons::VISTEL_ICON,
            .shared = shared};
}

} // namespace

VistelObjectEncoderFactory* VistelObjectEncoderFactory::buildEncoderInfo() {
    const wchar_t* const id = L"com.vorn.mox.codecs.VistelObjectEncoder";
    return new VistelObjectEncoderFactory(common::assembleEncoderInfo(
        describe(id, L"Townforge Vistel Object Encoder", L"Encodes geometry into Vorn Vistel Objects.", L".tfso",
                 {.errorFallback = true}),
        {.buildDefaults = VistelObjectOptions::buildDefaults,
         .validator = std::make_shared<VistelObjectEncoderOptionsValidator>(),
         .annotate = VistelObjectOptions::annotate,
         .declareInitialShapeAttributes = [id](moxx::EncoderInfoBuilder& info) {
             // The capture copies only the pointer. It stays valid after this function returns
             // because it points to a string literal.
             VistelObjectOptions::declareInitialShapeAttributes(info, id);
         }}));
}

VistelEncoderFactory* VistelEncoderFactory::buildEncoderInfo() {
    const wchar_t* const id = L"com.vorn.mox.codecs.VistelEncoder";
    return new VistelEncoderFactory(common::assembleEncoderInfo(
        describe(id, L"Townforge Vistel", L"Exports a scene into the Vorn Vistel format.", L".tfs",
                 {.errorFallback = true, .applicationNameVersion = true, .applicationString = true}),
        {.buildDefaults = VistelEncoderOptions::buildDefaults,
         .validator = std::make_shared<VistelEncoderOptionsValidator>(),
         .annotate = VistelEncoderOptions::annotate,
         .declareInitialShapeAttributes = [id](moxx::EncoderInfoBuilder& info) {
             // Uses the object encoder's declaration under the scene encoder's id, so an attribute
             // added there is declared for both encoders.
             VistelObjectOptions::declareInitialShapeAttributes(info, id);
         }}));
}
