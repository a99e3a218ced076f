#pragma once

// The icons of the codec format families: base64 text of 64 x 64 PNG images, drawn at build time.
namespace common::icons {

// The OBJ and MTL decoders and encoders.
extern const char* const OBJ_ICON;
// The FBX decoder.
extern const char* const FBX_ICON;

} // namespace common::icons
