#pragma once

#include "mox/Status.h"

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace util {

// The string out-parameter protocol of the public API: copy at most *capacity characters (the
// last one inside the capacity always null), report the capacity the whole text needs, and 26
// when the text was cut. Builders and the built-in log handlers report 0 even when cut.
enum class TruncationStatus { Report, AlwaysOk };

template <typename Char>
Char* deliverString(std::basic_string_view<Char> text, Char* buffer, std::size_t* capacity, mox::Status* status,
                    TruncationStatus truncation = TruncationStatus::Report) {
    const std::size_t n = *capacity;
    if (n != 0) {
        const std::size_t copied = text.size() < n ? text.size() : n;
        std::memcpy(buffer, text.data(), copied * sizeof(Char));
        for (std::size_t i = copied; i < n; ++i)
            buffer[i] = Char(0);
        buffer[n - 1] = Char(0);
    }
    *capacity = text.size() + 1;
    if (status != nullptr)
        *status = (truncation == TruncationStatus::Report && n < text.size() + 1) ? mox::STATUS_STRING_TRUNCATED
                                                                                  : mox::STATUS_OK;
    return buffer;
}

inline char* deliverString(std::string_view text, char* buffer, std::size_t* capacity, mox::Status* status,
                           TruncationStatus truncation = TruncationStatus::Report) {
    return deliverString<char>(text, buffer, capacity, status, truncation);
}

inline wchar_t* deliverString(std::wstring_view text, wchar_t* buffer, std::size_t* capacity, mox::Status* status,
                              TruncationStatus truncation = TruncationStatus::Report) {
    return deliverString<wchar_t>(text, buffer, capacity, status, truncation);
}

} // namespace util
