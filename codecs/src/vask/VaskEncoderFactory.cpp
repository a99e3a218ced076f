/*
 * Describes the encoder to the framework: its identity, file extensions and icon, together with
 * the hooks that supply default options, validation and annotations.
 */
#include "vask/VaskEncoderFactory.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "moxx/FileExtensions.h"

// Defaults and annotations are passed as functions that read one shared option table, so an option
// added there needs no change here.
VaskEncoderFactory* VaskEncoderFactory::buildEncoderInfo() {
    return new VaskEncoderFactory(
        common::assembleEncoderInfo({.type = mox::CT_TEXTURE,
                                     .id = L"com.vorn.mox.codecs.VaskEncoder",
                                     .name = L"VASK Encoder",
                                     .description = L"Encodes images and textures into the VASK format.",
                                     .extensions = {L".vask", L".vask2"},
                                     .icon = common::icons::TEXTURE_ICON},
                                    {.buildDefaults = vask::setDefaults,
                                     .validator = std::make_shared<VaskEncoderOptionsValidator>(),
                                     .annotate = vask::annotate}));
}
