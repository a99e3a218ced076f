/*
 * Streams a zip entry through a window of at most 64 KiB. A read past the get area lands in
 * underflow, which parks the position, inflates forward until the window covers it and attaches
 * the get area again. A seek inflates nothing itself. A target behind the inflater and outside the
 * window makes the next read reopen the entry.
 */
#include "EntryStream.h"

#include "moxx/LogFormatter.h"

#include <algorithm>
#include <stdexcept>

namespace adaptors {

namespace {

constexpr std::size_t WINDOW_BYTES = std::size_t(64) << 10;

} // namespace

EntryStream::Buffer::Buffer(ZipArchive& archive, std::uint64_t size, std::string uri)
    : archive(archive), size(size), uri(std::move(uri)),
      window(static_cast<std::size_t>(std::min<std::uint64_t>(size, WINDOW_BYTES))) {
    // The get area starts empty, so the first read goes to underflow.
    setg(window.data(), window.data(), window.data());
}

std::uint64_t EntryStream::Buffer::position() const {
    // With windowStart 65536 and 100 bytes consumed, the position is 65636.
    return attached ? windowStart + static_cast<std::uint64_t>(gptr() - eback()) : parked;
}

void EntryStream::Buffer::attach(std::uint64_t at) {
    char* begin = window.data();
    setg(begin, begin + (at - windowStart), begin + windowLength);
    attached = true;
}

void EntryStream::Buffer::detach(std::uint64_t at) {
    setg(window.data(), window.data(), window.data());
    parked = at;
    attached = false;
}

void EntryStream::Buffer::damaged() {
    try {
        moxx::LogWarning("Cannot read archive entry '%1%': %2%") % uri % archive.error();
    } catch (...) {
    }
    // The stream catches this and turns bad.
    throw std::runtime_error(archive.error());
}

void EntryStream::Buffer::fill(std::size_t count) {
    windowLength = 0;
    // The window restarts where the inflater stands, and its length grows with each read, so after
    // a throw it claims just the bytes that arrived.
    windowStart = inflated;
    while (windowLength < count) {
        const long read = archive.readEntry(window.data() + windowLength, count - windowLength);
        // Callers ask for no more than the entry still owes, so even a zero read means the data
        // ended early.
        if (read <= 0)
            damaged();
        windowLength += static_cast<std::size_t>(read);
        inflated += static_cast<std::uint64_t>(read);
    }
    // The CRC is known once the last byte is out.
    if (inflated == size && !archive.closeEntry())
        damaged();
}

EntryStream::Buffer::int_type EntryStream::Buffer::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // Taken before detach, which resets the pointers it is computed from.
    const std::uint64_t at = position();
    detach(at);
    if (at == size)
        return traits_type::eof();
    if (!windowHolds(at)) {
        if (at < inflated) {
            if (!archive.reopenEntry())
                damaged();
            inflated = 0;
        }
        // Going back to 1000 after inflating 131072 bytes reopens the entry, inflates 1000 bytes
        // to pass over them, then fills a window that starts exactly at 1000.
        while (inflated < at)
            fill(static_cast<std::size_t>(std::min<std::uint64_t>(at - inflated, window.size())));
        fill(static_cast<std::size_t>(std::min<std::uint64_t>(size - at, window.size())));
    }
    attach(at);
    return traits_type::to_int_type(*gptr());
}

EntryStream::Buffer::pos_type EntryStream::Buffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                           std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    const auto end = static_cast<off_type>(size);
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = static_cast<off_type>(position());
    else if (direction == std::ios_base::end)
        base = end;
    // Checked before adding, so that no offset can overflow.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > end - base))
        return pos_type(off_type(-1));
    // The end itself is a valid target: no window holds it, so it is parked and the next read
    // reports end of file.
    const auto to = static_cast<std::uint64_t>(base + offset);
    if (windowHolds(to))
        attach(to);
    else
        detach(to);
    return pos_type(static_cast<off_type>(to));
}

EntryStream::Buffer::pos_type EntryStream::Buffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

EntryStream::EntryStream(std::unique_ptr<ContainerStream> container, std::unique_ptr<ZipArchive> archive,
                         std::uint64_t size, std::string uri)
    : std::istream(nullptr), container(std::move(container)), archive(std::move(archive)),
      buffer(*this->archive, size, std::move(uri)) {
    // The buffer could be built on the archive because that member comes before it; the parameter
    // of the same name is already moved from, hence this->archive above.
    rdbuf(&buffer);
}

} // namespace adaptors
