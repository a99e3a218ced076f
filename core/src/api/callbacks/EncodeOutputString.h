#pragma once

#include "mox/Callbacks.h"

#include <string>

// The bytes that writeString of the built-in outputs writes: every line feed becomes CR LF (a CR
// already in front stays, so CR LF becomes CR CR LF), then the text is encoded. Native and UTF-8
// give UTF-8 (invalid code points become "?" in native, are dropped in UTF-8); UTF-16 gives
// little-endian code units with real surrogate pairs and no byte-order mark (invalid code points
// dropped); any other encoding gives no bytes. A null text gives no bytes.
std::string encodeOutputString(const wchar_t* text, mox::SimpleOutputCallbacks::StringEncoding encoding);
