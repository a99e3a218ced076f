/*
 * Turns a memory URI into a stream that reads the named bytes in place. memoryWindow takes the
 * block from the URI, checks it and narrows it by the fragment; createStream then lays an array
 * stream over that window without copying. The factory picks URIs by their scheme and makes the
 * adaptors.
 */
#include "resources/MemoryAdaptor.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace resources {

namespace {

using ArrayStream = boost::iostreams::stream<boost::iostreams::array_source>;

// A signed 32-bit decimal as strtol reads it: leading white space, an optional sign, digits up to
// the first other character. No digit, or a value outside 32 bits, is no number.
std::optional<std::int32_t> readInt32(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    std::int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        digits = true;
        value = value * 10 + (text[i] - L'0');
        // The limit is one above the largest 32-bit value so that the digits of -2147483648 get
        // through; 2147483648 without a minus sign is refused by the range check below. Testing
        // after each digit also keeps the 64-bit value from overflowing on a long run of digits.
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Logs the text before throwing, since the exception is given only the status. It does not return,
// which lets memoryWindow use its optionals after the checks.
[[noreturn]] void failWindow(const char* message) {
    moxx::LogError{message};
    throw moxx::StatusException(mox::STATUS_INVALID_URI);
}

const char* const OFF_MESSAGE = "Invalid URI fragments, expected 'off' with integer value.";
const char* const LEN_MESSAGE = "Invalid URI fragments, expected 'len' with integer value.";

} // namespace

MemoryWindow memoryWindow(const std::shared_ptr<moxx::URI>& uri) {
    const std::uint8_t* block = nullptr;
    std::uint64_t blockSize = 0;
    moxx::URIUtils::parseMemoryURI(uri, &block, &blockSize);
    // A block at address 0 or one that wraps around the address space names no memory that
    // could be read.
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    if (address == 0)
        throw moxx::StatusException(mox::STATUS_INVALID_URI, "memory block at address 0");
    // Compared by subtraction because address + blockSize could itself wrap around and look small.
    if (blockSize > std::numeric_limits<std::uintptr_t>::max() - address)
        throw moxx::StatusException(mox::STATUS_INVALID_URI, "memory block exceeds the address space");

    if (!uri->hasFragment())
        return {block, blockSize};

    // An offset outside the block leaves no window inside it.
    const std::optional<std::int32_t> off = readInt32(uri->getFragmentValue(L"off"));
    // The sign is tested before the cast, which would turn a negative offset into a huge one. An
    // offset equal to the block size is allowed and gives an empty window.
    if (!off || *off < 0 || static_cast<std::uint64_t>(*off) > blockSize)
        failWindow(OFF_MESSAGE);
    const std::optional<std::int32_t> len = readInt32(uri->getFragmentValue(L"len"));
    if (!len)
        failWindow(LEN_MESSAGE);

    const auto offset = static_cast<std::uint64_t>(*off);
    // A negative length counts as larger than any block: the rest from the offset.
    const auto wanted = static_cast<std::uint64_t>(static_cast<std::int64_t>(*len));
    // Cannot go below zero, because the offset was checked against blockSize above.
    const std::uint64_t available = blockSize - offset;
    // In a block of 100 bytes, off=90 with len=20 gives the last 10 bytes, off=90 with len=4 gives
    // 4, and len=-1 gives all 10 that are left.
    return {block + offset, wanted < available ? wanted : available};
}

MemoryAdaptor::MemoryAdaptor() = default;
MemoryAdaptor::~MemoryAdaptor() = default;

// The caller owns the stream and hands it back through destroyStream.
std::istream* MemoryAdaptor::createStream(std::shared_ptr<moxx::URI> uri) {
    const MemoryWindow window = memoryWindow(uri);
    const auto* begin = reinterpret_cast<const char*>(window.data);
    return new ArrayStream(begin, begin + window.size);
}

void MemoryAdaptor::destroyStream(std::istream* stream) {
    // The virtual destructor of std::istream destroys the whole array stream; a null pointer is
    // ignored.
    delete stream;
}

const std::wstring MemoryAdaptorFactory::ID = L"com.vorn.mox.core.MemoryAdaptor";
const std::wstring MemoryAdaptorFactory::NAME = L"Memory Block Adaptor";
const std::wstring MemoryAdaptorFactory::DESCRIPTION = L"Reads data in memory into a stream for decoding.";

MemoryAdaptorFactory::MemoryAdaptorFactory() = default;
MemoryAdaptorFactory::~MemoryAdaptorFactory() = default;

moxx::Extension* MemoryAdaptorFactory::create() {
    return new MemoryAdaptor();
}

bool MemoryAdaptorFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && uri->getScheme() == moxx::URI::SCHEME_MEMORY;
}

} // namespace resources
