/*
 * Decodes big-endian numbers and byte runs from a stream, with u2 and u4 built on u1 so that its
 * end-of-data check covers them too.
 */
#include "rules/LBCInput.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr std::size_t CHUNK = 64 * 1024;
}

void LBCInput::endOfData() {
    throw std::runtime_error("Reading LBC failed: unexpected end of data.");
}

std::uint8_t LBCInput::u1() {
    const auto c = in.get();
    if (c == std::istream::traits_type::eof())
        endOfData();
    return static_cast<std::uint8_t>(c);
}

std::uint16_t LBCInput::u2() {
    // Read in its own statement because the operands of | have no fixed order: bytes 0x12, 0x34
    // must give 0x1234.
    const std::uint16_t high = u1();
    return static_cast<std::uint16_t>(high << 8 | u1());
}

std::uint32_t LBCInput::u4() {
    const std::uint32_t high = u2();
    return high << 16 | u2();
}

int LBCInput::tag() {
    const auto c = in.get();
    return c == std::istream::traits_type::eof() ? 255 : static_cast<std::uint8_t>(c);
}

void LBCInput::bytes(std::size_t count, std::vector<std::uint8_t>& out) {
    while (count > 0) {
        const std::size_t chunk = std::min(count, CHUNK);
        const std::size_t start = out.size();
        // Grows by at most CHUNK before the data is confirmed, so a false length cannot force a
        // huge allocation.
        out.resize(start + chunk);
        in.read(reinterpret_cast<char*>(out.data() + start), static_cast<std::streamsize>(chunk));
        if (static_cast<std::size_t>(in.gcount()) != chunk)
            endOfData();
        count -= chunk;
    }
}

LBCInput::Nesting::Nesting(LBCInput& input) : input(input) {
    if (++input.depth > MAX_NESTING) {
        // The destructor does not run when a constructor throws, so the level is taken back here.
        --input.depth;
        throw std::runtime_error("Reading LBC failed: structures nested more than 64 deep.");
    }
}
