#pragma once

#include "shapebuffer/MultiPatchRecord.h"

#include <cstddef>
#include <functional>
#include <string>

namespace shapebuffer {

// "img" + number: the key of an embedded texture in the provider's map and the decoder's lookup.
std::wstring embeddedTextureKey(std::size_t number);

// Calls visit(material index, number, property) for every texture property in block order and
// property order, skipping empty blocks; the provider and the decoder number textures with it,
// so their keys stay aligned whatever happens to one entry.
void forEachTextureProperty(const common::mpr::MultiPatchRecord& record,
                            const std::function<void(std::size_t material, std::size_t number,
                                                     const common::mpr::MaterialPropertyTexture&)>& visit);

// True when the stream's first byte (not consumed) is the low byte of a multipatch type word.
bool startsWithMultiPatch(std::istream& stream);

} // namespace shapebuffer
