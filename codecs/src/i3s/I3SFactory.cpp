/*
 * Describes the I3S encoder to the host: a geometry encoder for .slpk files, with the shared
 * options it switches on and its own defaults, validator and annotations from i3soptions.
 */
#include "i3s/I3SFactory.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "moxx/FileExtensions.h"

#include <memory>

// Nothing here keeps the factory allocated below, so its lifetime rests with the caller.
I3SEncoderFactory* I3SEncoderFactory::buildEncoderInfo() {
    return new I3SEncoderFactory(common::assembleEncoderInfo(
        {.type = mox::CT_GEOMETRY,
         .id = L"com.vorn.mox.codecs.I3SEncoder",
         .name = L"Vorn Scene Layer Package",
         .description = L"Creates Scene Layer Packages that can be shared on Terranix Online/Portal.",
         .extensions = {L".slpk"},
         .icon = common::icons::I3S_ICON,
         .hasMerit = true,
         .shared = {.errorFallback = true,
                    .applicationNameVersion = true,
                    .applicationString = true,
                    .applicationVendor = true,
                    .annotateErrorFallback = true,
                    .annotateApplicationNameVersion = true}},
        {.buildDefaults = i3soptions::buildDefaultOptions,
         .validator = std::make_shared<I3SOptionsValidator>(),
         .annotate = i3soptions::annotateOptions}));
}
