/*
 * Encoding runs one block splitter, walk, twice over the same input with two sinks: the first only
 * adds up the size, the second fills a buffer of exactly that size. Both passes must see the same
 * bytes and minRunLength, or the second could overrun the buffer. decode reads the blocks back,
 * and encode can call it to check its own result.
 */
#include "vask/RLE.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Largest count of one block; its negative still fits 16 bits and stays clear of END_OF_CODE.
constexpr int MAX_BLOCK = 32767;
constexpr std::int16_t END_OF_CODE = -32768;

// Counts the bytes a code takes.
struct LengthSink {
    std::size_t length = 0;
    void reserveSlot() { length += 2; }
    void setSlot(std::int16_t) {}
    void put(std::uint8_t) { ++length; }
};

// Writes the code; the count of a block goes into the slot reserved in front of it.
struct BufferSink {
    std::uint8_t* out;
    std::size_t position = 0;
    // Remembers a single open slot, so walk must set a count before it reserves the next one.
    std::size_t slot = 0;
    void reserveSlot() {
        slot = position;
        position += 2;
    }
    void setSlot(std::int16_t count) {
        const auto value = static_cast<std::uint16_t>(count);
        out[slot] = static_cast<std::uint8_t>(value & 0xFF);
        out[slot + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void put(std::uint8_t byte) { out[position++] = byte; }
};

} // namespace

RLE::~RLE() = default;

// Needs len > 0, as the last byte is read after the loop. With minRunLength 5, AAAAAAB becomes -6
// A, 1 B and the end mark: 2 + 1 + 2 + 1 + 2 = 8 bytes.
template <class Sink> void RLE::walk(const std::uint8_t* src, std::size_t len, Sink& sink) const {
    const std::size_t r = minRunLength > 0 ? static_cast<std::size_t>(minRunLength) : 1;
    bool repeating = false;
    int literal = 0;
    int run = 0;
    sink.reserveSlot();
    for (std::size_t i = 0; i + 1 < len; ++i) {
        const bool equal = src[i] == src[i + 1];
        if (!repeating) {
            // The strict bound keeps the last r bytes literal even when equal: with r = 5, five
            // equal bytes alone stay literals, six become a run.
            bool startsRun = equal && i + r < len;
            for (std::size_t k = 1; startsRun && k < r; ++k)
                startsRun = src[i + k] == src[i];
            if (startsRun) {
                // With no literals pending, the open slot is still unused and serves the run
                // itself.
                if (literal > 0) {
                    sink.setSlot(static_cast<std::int16_t>(literal));
                    sink.reserveSlot();
                    literal = 0;
                }
                repeating = true;
                run = 1;
            } else {
                sink.put(src[i]);
                ++literal;
            }
        } else if (equal) {
            ++run;
        } else {
            // Byte i differs from its successor but still belongs to the run, so it is counted
            // before the block closes.
            ++run;
            sink.put(src[i]);
            sink.setSlot(static_cast<std::int16_t>(-run));
            sink.reserveSlot();
            repeating = false;
            literal = 0;
        }
        if (!repeating && literal == MAX_BLOCK) {
            sink.setSlot(MAX_BLOCK);
            sink.reserveSlot();
            literal = 0;
        } else if (repeating && run == MAX_BLOCK) {
            // The state stays repeating after the cut, so the remaining equal bytes, even a single
            // one, form another run block.
            sink.put(src[i]);
            sink.setSlot(-MAX_BLOCK);
            sink.reserveSlot();
            run = 0;
        }
    }
    // The loop stops short of the last byte, which therefore always closes the open slot by
    // extending the run or the literals by one.
    if (repeating) {
        sink.put(src[len - 1]);
        sink.setSlot(static_cast<std::int16_t>(-(run + 1)));
    } else {
        sink.put(src[len - 1]);
        sink.setSlot(static_cast<std::int16_t>(literal + 1));
    }
    sink.reserveSlot();
    sink.setSlot(END_OF_CODE);
}

std::size_t RLE::encodedLength(const std::uint8_t* bytes, std::size_t length) const {
    if (bytes == nullptr || length == 0)
        return 0;
    LengthSink sink;
    walk(bytes, length, sink);
    return sink.length;
}

bool RLE::encode(const std::uint8_t* bytes, std::size_t length, std::uint8_t** out, std::size_t& outLength,
                 bool verify) const {
    if (bytes == nullptr || length == 0 || out == nullptr)
        return false;
    const std::size_t size = encodedLength(bytes, length);
    std::unique_ptr<std::uint8_t[]> code(new std::uint8_t[size]);
    BufferSink sink{code.get()};
    walk(bytes, length, sink);
    // On a mismatch the buffer is freed and the caller's out and outLength stay untouched.
    if (verify) {
        std::vector<std::uint8_t> back(length);
        if (!decode(code.get(), size, back.data(), length) || std::memcmp(back.data(), bytes, length) != 0)
            return false;
    }
    outLength = size;
    *out = code.release();
    return true;
}

bool RLE::decode(const std::uint8_t* code, std::size_t codeLength, std::uint8_t* out, std::size_t outLength) {
    std::size_t in = 0, written = 0;
    while (in + 2 <= codeLength) {
        // Bytes FA FF read as 0xFFFA, which is -6 in signed 16 bits: six copies of the next byte.
        const auto count = static_cast<std::int16_t>(code[in] | (code[in + 1] << 8));
        in += 2;
        // Succeeds only if the blocks filled the output exactly; bytes after the end mark are not
        // looked at.
        if (count == END_OF_CODE)
            return written == outLength;
        if (count > 0) {
            const auto n = static_cast<std::size_t>(count);
            if (in + n > codeLength || written + n > outLength)
                return false;
            std::memcpy(out + written, code + in, n);
            in += n;
            written += n;
        } else {
            const auto n = static_cast<std::size_t>(-count);
            if (in + 1 > codeLength || written + n > outLength)
                return false;
            std::memset(out + written, code[in], n);
            in += 1;
            written += n;
        }
    }
    return false;
}
