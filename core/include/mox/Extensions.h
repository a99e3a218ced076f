#pragma once

#include "mox/API.h"
#include "mox/DecoderInfo.h"
#include "mox/EncoderInfo.h"
#include "mox/Status.h"

#include <cstddef>

namespace mox {

// The identifiers of all registered encoders (decoders), each followed by ";", delivered by the
// string out-parameter protocol (capacity in wide characters). 34 before start-up and after
// shutdown, with buffer and capacity untouched.
MOX_CORE_API wchar_t* listEncoderIds(wchar_t* buffer, std::size_t* capacity, Status* status = nullptr);
MOX_CORE_API wchar_t* listDecoderIds(wchar_t* buffer, std::size_t* capacity, Status* status = nullptr);

// A new description of the encoder (decoder) with that identifier, owned by the caller and
// released with destroy(); null with 20 "Encoder not found." (19 "Decoder not found.") for an
// unknown identifier.
MOX_CORE_API const EncoderInfo* createEncoderInfo(const wchar_t* encoderId, Status* status = nullptr);
MOX_CORE_API const DecoderInfo* createDecoderInfo(const wchar_t* decoderId, Status* status = nullptr);

} // namespace mox
