#pragma once

// The absolute caps the decoders hold outside data to, whatever the data declares: a size, count
// or depth past one of them fails the decode before anything is allocated or followed.
// docs/architecture.md ("Limits on hostile input") lists them with the others.

#include <cstddef>
#include <cstdint>

namespace common {

// Nesting of JSON arrays and objects: the JSON library copies, compares and writes values
// recursively, so deeper text is refused while it is parsed.
constexpr std::size_t MAX_JSON_DEPTH = 256;

// Nesting of XML elements: the packaged COLLADA loader and the texture-reference repair build
// and free element trees recursively, so deeper documents are refused before either reads them.
constexpr std::size_t MAX_XML_DEPTH = 256;

// One decoded FBX array as held (every element widened to 8 bytes), checked against the count the
// file declares before the array is allocated or inflated.
constexpr std::uint64_t MAX_FBX_ARRAY_BYTES = std::uint64_t(512) << 20;
// All decoded arrays of one FBX file together: a few KB of deflated data can declare many arrays
// at the per-array cap.
constexpr std::uint64_t MAX_FBX_DOCUMENT_ARRAY_BYTES = std::uint64_t(1) << 30;

// The pixels of one decoded raster, checked on the header before any pixel is decoded.
constexpr std::uint64_t MAX_RASTER_PIXELS = std::uint64_t(256) << 20;

// The largest pixel buffer a raster decode or encode makes.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// The fuzz build's own cap: a few hundred header bytes may declare a raster of 2 GiB, which the
// sanitizers take longer to fill and hash than a fuzz input may run.
constexpr std::uint64_t MAX_RASTER_BYTES = 16u << 20;
#else
constexpr std::uint64_t MAX_RASTER_BYTES = 0x7fffffffu;
#endif

// One shape buffer record, taken from its stream's length before any field is read; the counts it
// declares are then checked against the bytes it holds.
constexpr std::uint64_t MAX_SHAPEBUFFER_RECORD_BYTES = std::uint64_t(512) << 20;
// Materials of one shape buffer record: a part names its material in the upper 16 bits of its
// description, and each material becomes a material of the decoded mesh.
constexpr std::int64_t MAX_SHAPEBUFFER_MATERIALS = 65536;

} // namespace common
