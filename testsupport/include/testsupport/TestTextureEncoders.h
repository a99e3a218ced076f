#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// Texture encoders for tests, under the identifiers, extensions and merit (1.0) of the codecs
// library's JPEG, PNG, TIFF, DXT and RAW encoders, so texture export and atlas code runs without
// image codecs. Each writes the texture's pixel bytes, unencoded, in one write into an entity of
// content type texture named by "textureName", opened in CREATE_NEW mode when "existingFiles" is
// "SKIP" (an existing entity is then left alone). The RAW one writes one byte per channel and
// scales nearest-neighbour to "textureFixedDimensions" (both above 0), else, when the larger
// side exceeds a positive "textureMaxDimension", by f = textureMaxDimension / max(W, H), each
// side truncated (at least 1).
void registerTestTextureEncoders();

// One more encoder of that kind (not RAW) under another identifier, extensions and merit.
void registerTestTextureEncoder(const std::wstring& id, const std::vector<std::wstring>& extensions, double merit);

// How many textures the test encoders have been given since the program started.
std::size_t testTextureEncoderRuns();

// The five identifiers, in the order above.
const std::vector<std::wstring>& testTextureEncoderIds();

} // namespace testsupport
