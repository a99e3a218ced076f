#pragma once

#include "mox/Callbacks.h"

#include <cstddef>

// The bytes that writeString of the built-in outputs writes: every line feed becomes CR LF (a CR
// already in front stays, so CR LF becomes CR CR LF), then the text is encoded. Native and UTF-8
// give UTF-8 (invalid code points become "?" in native, are dropped in UTF-8); UTF-16 gives
// little-endian code units with real surrogate pairs and no byte-order mark (invalid code points
// dropped); any other encoding gives no bytes. A null text gives no bytes.
//
// Each character's bytes depend on that character alone, so the text is encoded piece by piece
// straight into where it goes. Compiled into both libraries: an encoder makes the same bytes itself
// for an output that takes them (mox::StringBytesOutput).
constexpr std::size_t MAX_OUTPUT_BYTES_PER_CHARACTER = 4;

bool encodingGivesBytes(mox::SimpleOutputCallbacks::StringEncoding encoding);

// Encodes up to count characters of text, stopping at its terminating NUL, into out (room for
// MAX_OUTPUT_BYTES_PER_CHARACTER x count bytes) and moves text past them; returns the bytes
// written. Only for an encoding that gives bytes.
std::size_t encodeOutputCharacters(const wchar_t*& text, std::size_t count,
                                   mox::SimpleOutputCallbacks::StringEncoding encoding, char* out);
