#include "testsupport/LBCAssembler.h"

#include "Bytes.h"

#include <cstring>
#include <stdexcept>

namespace testsupport::lbc {

namespace detail {

std::vector<std::uint8_t> toModifiedUtf8(const std::string& text) {
    std::vector<std::uint8_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    auto putUnit = [&out](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(0xE0 | u >> 12));
        out.push_back(static_cast<std::uint8_t>(0x80 | (u >> 6 & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (u & 0x3F)));
    };
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b == 0) {
            out.push_back(0xC0);
            out.push_back(0x80);
            ++i;
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80 &&
                   (s[i + 3] & 0xC0) == 0x80) {
            const std::uint32_t cp =
                (b & 0x07u) << 18 | (s[i + 1] & 0x3Fu) << 12 | (s[i + 2] & 0x3Fu) << 6 | (s[i + 3] & 0x3Fu);
            if (cp < 0x10000 || cp > 0x10FFFF) {
                out.push_back(b);
                ++i;
                continue;
            }
            const std::uint32_t v = cp - 0x10000;
            putUnit(0xD800 | v >> 10);
            putUnit(0xDC00 | (v & 0x3FF));
            i += 4;
        } else {
            out.push_back(b);
            ++i;
        }
    }
    return out;
}

} // namespace detail

using namespace detail;

std::uint16_t ConstantPoolBuilder::add(const std::vector<std::uint8_t>& entry, int slots, bool shared) {
    if (shared) {
        auto it = known.find(entry);
        if (it != known.end())
            return it->second;
    }
    if (next + slots > 0xFFFF)
        throw std::runtime_error("constant pool full (65535 slots)");
    const std::uint16_t index = next;
    next = static_cast<std::uint16_t>(next + slots);
    putBytes(data, entry);
    if (shared)
        known.emplace(entry, index);
    return index;
}

std::uint16_t ConstantPoolBuilder::utf8Raw(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > 0xFFFF)
        throw std::runtime_error("Utf8 entry longer than 65535 bytes");
    std::vector<std::uint8_t> entry{1};
    putU2(entry, static_cast<std::uint32_t>(bytes.size()));
    putBytes(entry, bytes);
    return add(entry, 1, true);
}

std::uint16_t ConstantPoolBuilder::utf8(const std::string& text) {
    return utf8Raw(toModifiedUtf8(text));
}

std::uint16_t ConstantPoolBuilder::integer(std::int32_t value) {
    std::vector<std::uint8_t> entry{3};
    putU4(entry, static_cast<std::uint32_t>(value));
    return add(entry, 1, true);
}

std::uint16_t ConstantPoolBuilder::floatValue(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<std::uint8_t> entry{4};
    putU4(entry, bits);
    return add(entry, 1, true);
}

std::uint16_t ConstantPoolBuilder::longValue(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    std::vector<std::uint8_t> entry{5};
    putU4(entry, static_cast<std::uint32_t>(bits >> 32));
    putU4(entry, static_cast<std::uint32_t>(bits));
    return add(entry, 2, true);
}

std::uint16_t ConstantPoolBuilder::doubleValue(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<std::uint8_t> entry{6};
    putU4(entry, static_cast<std::uint32_t>(bits >> 32));
    putU4(entry, static_cast<std::uint32_t>(bits));
    return add(entry, 2, true);
}

std::uint16_t ConstantPoolBuilder::classRef(const std::string& name) {
    const std::uint16_t nameIndex = utf8(name);
    std::vector<std::uint8_t> entry{7};
    putU2(entry, nameIndex);
    return add(entry, 1, true);
}

std::uint16_t ConstantPoolBuilder::string(const std::string& text) {
    const std::uint16_t textIndex = utf8(text);
    std::vector<std::uint8_t> entry{8};
    putU2(entry, textIndex);
    return add(entry, 1, true);
}

std::uint16_t ConstantPoolBuilder::nameAndType(const std::string& name, const std::string& descriptor) {
    const std::uint16_t nameIndex = utf8(name);
    const std::uint16_t descriptorIndex = utf8(descriptor);
    std::vector<std::uint8_t> entry{12};
    putU2(entry, nameIndex);
    putU2(entry, descriptorIndex);
    return add(entry, 1, true);
}

namespace {
std::vector<std::uint8_t> reference(std::uint8_t tag, std::uint16_t classIndex, std::uint16_t natIndex) {
    std::vector<std::uint8_t> entry{tag};
    putU2(entry, classIndex);
    putU2(entry, natIndex);
    return entry;
}
} // namespace

std::uint16_t ConstantPoolBuilder::fieldRef(const std::string& className, const std::string& name,
                                            const std::string& descriptor) {
    const std::uint16_t c = classRef(className);
    return add(reference(9, c, nameAndType(name, descriptor)), 1, true);
}

std::uint16_t ConstantPoolBuilder::methodRef(const std::string& className, const std::string& name,
                                             const std::string& descriptor) {
    const std::uint16_t c = classRef(className);
    return add(reference(10, c, nameAndType(name, descriptor)), 1, true);
}

std::uint16_t ConstantPoolBuilder::interfaceMethodRef(const std::string& className, const std::string& name,
                                                      const std::string& descriptor) {
    const std::uint16_t c = classRef(className);
    return add(reference(11, c, nameAndType(name, descriptor)), 1, true);
}

std::uint16_t ConstantPoolBuilder::unicode(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> entry{2};
    putU4(entry, static_cast<std::uint32_t>(bytes.size()));
    putBytes(entry, bytes);
    return add(entry, 1, false);
}

std::uint16_t ConstantPoolBuilder::raw(const std::vector<std::uint8_t>& bytes, int slots) {
    if (slots < 1 || slots > 2)
        throw std::runtime_error("a raw pool entry takes one or two slots");
    return add(bytes, slots, false);
}

} // namespace testsupport::lbc
