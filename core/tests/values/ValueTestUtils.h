/*
 * Builds the shared immutable values that value tests pass in and turns string and element arrays
 * back into plain vectors for comparison. The array builders all go through one template, which
 * moves the vector into shared storage and wraps it with a row count that defaults to 1.
 */
#pragma once

#include "values/ValueTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace valuetest {

template <typename T> std::shared_ptr<const RX::Array<T>> array(std::vector<T> values, std::uint64_t rows = 1) {
    return std::make_shared<const RX::Array<T>>(std::make_shared<const std::vector<T>>(std::move(values)), rows);
}

inline vm::FloatArrayRef floats(std::vector<double> values, std::uint64_t rows = 1) {
    return array<double>(std::move(values), rows);
}

inline vm::BoolArrayRef bools(std::vector<std::uint8_t> values, std::uint64_t rows = 1) {
    return array<std::uint8_t>(std::move(values), rows);
}

inline vm::StringRef str(const std::wstring& s) {
    return std::make_shared<const std::wstring>(s);
}

inline vm::StringArrayRef strings(const std::vector<std::wstring>& values, std::uint64_t rows = 1) {
    std::vector<vm::StringRef> refs;
    for (const auto& v : values)
        refs.push_back(str(v));
    return array<vm::StringRef>(std::move(refs), rows);
}

// A null reference becomes the marker <absent>, so a test can tell it from an empty string.
inline std::vector<std::wstring> texts(const RX::StringArray& a) {
    std::vector<std::wstring> out;
    for (const auto& s : a.getData())
        out.push_back(s ? *s : L"<absent>");
    return out;
}

template <typename T> std::vector<T> elements(const RX::Array<T>& a) {
    return a.getData();
}

} // namespace valuetest
