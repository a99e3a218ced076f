#pragma once

#include "fbx/file/PieceRunner.h"
#include "fbx/file/Records.h"
#include "fbx/file/Stream.h"

#include <cstdint>
#include <string>

namespace fbx {

// Arrays of at least this many elements are written zlib-compressed in binary files.
constexpr std::size_t COMPRESSED_ARRAY_MIN = 128;
// The largest offset a 7.4 binary record can hold.
constexpr std::uint64_t MAX_BINARY_OFFSET = 0xFFFFFFFFull;

// Writes the records as a binary 7.4 file through the open stream, from its current position:
// header, records (each with children ends with the null record; its end offset is patched once
// known), the null record and the standard footer. False with the reason when the stream fails
// or an offset does not fit 32 bits ("file too large for FBX 7.4 binary"). The long arrays are
// compressed in pieces on the runner.
bool writeBinaryDocument(const Document& document, Stream& stream, std::string& reason,
                         const PieceRunner& pieces = {});

// Writes the records as an ASCII 7.4 file: "Key: values" lines, "*N { a: ... }" arrays, quotes
// in strings as "&quot;" and line breaks as blanks.
bool writeAsciiDocument(const Document& document, Stream& stream, std::string& reason);

} // namespace fbx
