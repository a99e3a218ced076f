/*
 * Wraps the library's conversions, which write to a caller's buffer, as functions on standard
 * strings; the two-call protocol is kept in one template.
 */
#include "Text.h"

#include "mox/StringUtils.h"

#include <filesystem>
#include <vector>

namespace host {

namespace {

// Runs one conversion of the string out-parameter protocol: ask for the size, then fetch.
template <typename Out, typename In, typename Convert> std::basic_string<Out> convert(const In* text, Convert fn) {
    std::size_t size = 0;
    fn(text, static_cast<Out*>(nullptr), &size, nullptr);
    // One zero-filled element more than asked for leaves room for a terminator, which the return
    // needs because it reads up to the first zero.
    std::vector<Out> buffer(size + 1);
    size = buffer.size();
    mox::Status status = mox::STATUS_OK;
    fn(text, buffer.data(), &size, &status);
    return buffer.data();
}

} // namespace

std::wstring widen(const std::string& utf8) {
    return convert<wchar_t>(utf8.c_str(), mox::StringUtils::toUTF16FromUTF8);
}

std::string narrow(const std::wstring& wide) {
    return convert<char>(wide.c_str(), mox::StringUtils::toUTF8FromUTF16);
}

std::wstring fileURI(const std::string& path) {
    const std::string absolute = std::filesystem::absolute(path).lexically_normal().generic_string();
    // The scheme is added after encoding so that its colon stays as it is.
    return L"file:" + widen(convert<char>(absolute.c_str(), mox::StringUtils::percentEncode));
}

} // namespace host
