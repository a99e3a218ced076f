#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Sequential big-endian reads of a compiled rule file from a stream. Every read that runs into
// the end of the data fails with std::runtime_error "Reading LBC failed: unexpected end of
// data."; byte runs whose length comes from the file are read in bounded chunks, so memory grows
// only with data that is really there.
class LBCInput {
public:
    // Nested structures (attributes inside Code, annotation values) may go this deep.
    static constexpr int MAX_NESTING = 64;

    explicit LBCInput(std::istream& in) : in(in) {}
    LBCInput(const LBCInput&) = delete;
    LBCInput& operator=(const LBCInput&) = delete;

    std::uint8_t u1();
    std::uint16_t u2();
    std::uint32_t u4();
    std::int32_t s4() { return static_cast<std::int32_t>(u4()); }
    // One byte as a constant-pool tag: 255 when the data has ended.
    int tag();
    // Appends count bytes to out.
    void bytes(std::size_t count, std::vector<std::uint8_t>& out);

    // Counts one level of nesting for its lifetime; too deep a structure fails the read.
    class Nesting {
    public:
        explicit Nesting(LBCInput& input);
        ~Nesting() { --input.depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        LBCInput& input;
    };

private:
    [[noreturn]] static void endOfData();

    std::istream& in;
    int depth = 0;
};
