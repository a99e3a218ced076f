#pragma once

// The icons of the codec format families: base64 text of 64 x 64 PNG images, drawn at build time.
namespace common::icons {

// The OBJ and MTL decoders and encoders.
extern const char* const OBJ_ICON;
// The COLLADA decoder and encoder.
extern const char* const COLLADA_ICON;
// The glTF decoder and encoder.
extern const char* const GLTF_ICON;
// The FBX decoder and encoder.
extern const char* const FBX_ICON;
// The ShapeBuffer decoder and encoder.
extern const char* const SHAPEBUFFER_ICON;
// Both web scene encoders.
extern const char* const VISTEL_ICON;
// The I3S scene layer encoder.
extern const char* const I3S_ICON;

// The texture encoders (JPEG, PNG, TIFF, RAW, JPGA and DXT).
extern const char* const TEXTURE_ICON;

} // namespace common::icons
