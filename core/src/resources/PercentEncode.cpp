#include "moxx/URIUtils.h"

#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <array>

namespace moxx::URIUtils {

namespace {

using KeepTable = std::array<bool, 128>;

// "!" is reserved but encoded: a literal one in a path, query or fragment would turn the text
// into a composite URI when it is parsed again.
KeepTable buildKeepTable() {
    KeepTable table{};
    for (const char* p = "-._~abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:/?#@$&'()*+,;="; *p; ++p)
        table[static_cast<unsigned char>(*p)] = true;
    return table;
}

const KeepTable& keepTable() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const KeepTable table = buildKeepTable();
    return table;
}

} // namespace

std::string percentEncode(const std::string& utf8) {
    const KeepTable& keep = keepTable();
    std::string out;
    out.reserve(utf8.size() * 2);
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 128 && keep[b]) {
            out += c;
        } else {
            out += '%';
            out += util::StringUtils::toHexByte(b);
        }
    }
    return out;
}

std::wstring percentEncode(const std::wstring& text) {
    return util::StringUtils::fromUTF8(percentEncode(util::StringUtils::toUTF8(text)));
}

} // namespace moxx::URIUtils
