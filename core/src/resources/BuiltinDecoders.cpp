/*
 * Turns byte streams into content objects: a texture whose size the URI gives, a single text, or a
 * table of cells. The raw path works out the byte count first, reads exactly that much and then
 * hands the block to the texture; a failure up to that point throws before results is touched. The
 * text and CSV decoders empty results first, while the raw decoder appends to what is there.
 * Tables keep their cells as text and convert them to numbers on the first request, under a mutex.
 */
#include "resources/BuiltinDecoders.h"

#include "moxx/LogFormatter.h"
#include "moxx/ResolveMap.h"
#include "moxx/StatusException.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "resources/CSV.h"
#include "resources/ParseNumber.h"
#include "resources/TextContent.h"
#include "resources/TextStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace resources {

namespace {

// What the stream still holds from its current position when it can seek; its position and
// state are left as they were.
std::optional<std::uint64_t> remainingWhenSeekable(std::istream& stream) {
    // tellg gives -1 on a stream that cannot seek and may leave failbit set, so the state is
    // cleared before the caller goes on to read in chunks.
    const std::istream::pos_type start = stream.tellg();
    if (start == std::istream::pos_type(-1)) {
        stream.clear();
        return std::nullopt;
    }
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    // The clear comes before the seek back because seekg does nothing on a stream whose failbit is
    // set.
    stream.clear();
    stream.seekg(start);
    if (end == std::istream::pos_type(-1) || !stream.good() || end < start) {
        stream.clear();
        stream.seekg(start);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(end - start);
}

[[noreturn]] void readError(const std::shared_ptr<moxx::URI>& uri) {
    moxx::LogError("Failed to decode texture %1%, error reading from input stream!") % uri->getUTF8String();
    throw moxx::StatusException(mox::STATUS_FILE_READ_FAILED);
}

[[noreturn]] void shortRead(const std::shared_ptr<moxx::URI>& uri, std::uint64_t read, std::uint64_t size) {
    moxx::LogError("Error while reading from URI %1%. Read %2% bytes instead of %3% bytes.") % uri->getUTF8String() %
        static_cast<unsigned long long>(read) % static_cast<unsigned long long>(size);
    throw moxx::StatusException(mox::STATUS_FILE_READ_FAILED);
}

// Exactly size bytes of the stream in a new[] block. Memory follows what the stream can supply:
// a seekable stream is measured first, any other is read in chunks.
std::unique_ptr<std::uint8_t[]> readPixels(std::istream& stream, std::uint64_t size,
                                           const std::shared_ptr<moxx::URI>& uri) {
    if (stream.fail() || stream.bad())
        readError(uri);
    // Measuring first means that a huge size in the URI fails here, before a block of that size is
    // allocated.
    if (const std::optional<std::uint64_t> remaining = remainingWhenSeekable(stream)) {
        if (*remaining < size)
            shortRead(uri, *remaining, size);
        std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]());
        std::uint64_t done = 0;
        // One read normally fills the block. A short read sets eofbit and failbit, which ends the
        // loop, and gcount still reports the bytes that did arrive, so done stays exact.
        while (done < size && stream.good()) {
            const auto want = static_cast<std::streamsize>(
                std::min<std::uint64_t>(size - done, std::numeric_limits<std::streamsize>::max()));
            stream.read(reinterpret_cast<char*>(pixels.get() + done), want);
            done += static_cast<std::uint64_t>(stream.gcount());
        }
        if (stream.bad())
            readError(uri);
        if (done != size)
            shortRead(uri, done, size);
        return pixels;
    }
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    // The vector grows by at most 64 KiB per turn, so a pipe that ends early costs only about what
    // it delivered, whatever size was asked for. The last request is cut to the missing bytes: for
    // 70000 bytes the reads ask for 65536 and then 4464.
    while (bytes.size() < size && stream.good()) {
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(size - bytes.size(), sizeof chunk));
        stream.read(chunk, want);
        bytes.insert(bytes.end(), chunk, chunk + stream.gcount());
    }
    if (stream.bad())
        readError(uri);
    if (bytes.size() != size)
        shortRead(uri, bytes.size(), size);
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
    std::memcpy(pixels.get(), bytes.data(), bytes.size());
    return pixels;
}

} // namespace

void RawTextureDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache*,
                               const std::wstring& key, const moxx::ResolveMap* resolveMap, std::wstring&) {
    // The URI the data came from (already checked by whoever opened the stream), for its size.
    const std::shared_ptr<moxx::URI> uri = moxx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    // stoi throws when an item has no leading number or exceeds int, and nothing here catches
    // that, so the method relies on the earlier check of the URI.
    const int width = std::stoi(uri->getQueryValue(moxx::URI::QUERY_TEXTURE_WIDTH));
    const int height = std::stoi(uri->getQueryValue(moxx::URI::QUERY_TEXTURE_HEIGHT));
    const int formatCode = std::stoi(uri->getQueryValue(moxx::URI::QUERY_TEXTURE_FORMAT));
    const auto format = static_cast<moxx::Texture::PixelFormat>(formatCode);
    const std::uint64_t bytesPerPixel = moxx::Texture::getBytesPerPixel(format);
    // 64-bit arithmetic: the product of two 31-bit values and 4 fits.
    if (width < 0 || height < 0)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
    // For example, 640 x 480 pixels of 3 bytes need 921600 bytes. A width or height of 0 gives 0
    // and is refused below.
    const std::uint64_t size = static_cast<std::uint64_t>(height) * bytesPerPixel * static_cast<std::uint64_t>(width);
    if (size == 0) {
        moxx::LogError("Failed to decode texture %1%, buffer size is zero!") % uri->getUTF8String();
        throw moxx::StatusException(mox::STATUS_EMPTY_FILE);
    }
    std::unique_ptr<std::uint8_t[]> pixels = readPixels(stream, size, uri);
    moxx::TextureBuilder builder;
    // The texture owns the pixels once the call returns; a throw leaves them with us.
    results.push_back(builder.createTextureAndReset(uri, static_cast<std::uint32_t>(width),
                                                    static_cast<std::uint32_t>(height), format, pixels.get()));
    pixels.release();
}

void TextDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache*,
                         const std::wstring&, const moxx::ResolveMap*, std::wstring&) {
    results.clear();
    results.push_back(std::make_shared<CTStringImpl>(readTextStream(stream)));
}

void CSVDecoder::decode(std::vector<std::shared_ptr<moxx::Content>>& results, std::istream& stream, mox::Cache*,
                        const std::wstring&, const moxx::ResolveMap*, std::wstring&) {
    results.clear();
    std::shared_ptr<std::wstring> text = readTextStream(stream);
    // Trailing line feeds would count as extra empty rows. "a,b\n1,2\n\n" is cut to "a,b\n1,2",
    // which has two rows.
    while (!text->empty() && text->back() == L'\n')
        text->pop_back();
    std::size_t rows = 0;
    const wchar_t delimiter = csv::detectDelimiter(*text, rows);
    auto cells = std::make_shared<TableImpl::Cells>();
    csv::splitCells(*text, delimiter, *cells);
    // Three lines with two commas each give 9 cells, so 9 / 3 = 3 columns. An empty text has 0
    // rows, and the test keeps that from dividing by zero.
    const std::size_t columns = rows == 0 ? 0 : cells->size() / rows;
    results.push_back(std::make_shared<TableImpl>(rows, columns, std::move(cells)));
}

// Converts all cells in reading order once and returns the same vector to every caller, so a
// change made through one pointer shows in the others.
std::shared_ptr<std::vector<double>> TableImpl::getNumbers() const {
    std::lock_guard<std::mutex> lock(numbersMutex);
    if (!numbers) {
        auto values = std::make_shared<std::vector<double>>();
        values->reserve(cells->size());
        for (const auto& cell : *cells)
            values->push_back(parseNumber(*cell));
        // Stored only after the loop: if a conversion throws, numbers stays unset and the next
        // call starts afresh.
        numbers = std::move(values);
    }
    return numbers;
}

std::shared_ptr<std::wstring> makeSharedEmptyString() {
    // All callers share this one string, so writing to it would change the empty text for
    // everyone.
    static const std::shared_ptr<std::wstring> empty = std::make_shared<std::wstring>();
    return empty;
}

} // namespace resources
