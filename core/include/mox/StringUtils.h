#pragma once

#include "mox/API.h"
#include "mox/Status.h"

#include <cstddef>

// Text conversions for hosts. Each writes into a caller buffer by the string out-parameter
// protocol (capacity in characters, terminating null included) and never throws.
namespace mox::StringUtils {

MOX_CORE_API char* toOSNarrowFromUTF16(const wchar_t* utf16String, char* result, std::size_t* resultSize,
                                       Status* status = nullptr);
MOX_CORE_API wchar_t* toUTF16FromOSNarrow(const char* osString, wchar_t* result, std::size_t* resultSize,
                                          Status* status = nullptr);
MOX_CORE_API wchar_t* toUTF16FromUTF8(const char* utf8String, wchar_t* result, std::size_t* resultSize,
                                      Status* status = nullptr);
MOX_CORE_API char* toUTF8FromUTF16(const wchar_t* utf16String, char* result, std::size_t* resultSize,
                                   Status* status = nullptr);
MOX_CORE_API char* percentEncode(const char* utf8String, char* result, std::size_t* resultSize,
                                 Status* status = nullptr);

} // namespace mox::StringUtils
