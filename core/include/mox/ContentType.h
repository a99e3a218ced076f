#pragma once

#include <cstdint>

namespace mox {

// The kind of content an asset, a cache entry, a decoder or an output stream deals with. The
// numbers are shared with hosts and extension libraries and never change.
enum ContentType : std::int32_t {
    CT_UNDEFINED = 0,
    CT_GEOMETRY = 1,
    CT_MATERIAL = 2,
    CT_TEXTURE = 3,
    CT_SHADER = 4,
    CT_LBC = 5,
    CT_INITIALSHAPE = 6,
    CT_LUMOERROR = 7,
    CT_LUMOPRINT = 8,
    CT_LUMOREPORT = 9,
    CT_ATTRIBUTE = 10,
    CT_SHAPETREE = 11,
    CT_STRING = 12,
    CT_TABLE = 13,
};

} // namespace mox
