#pragma once

#include "mox/Callbacks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <type_traits>

namespace common {

// Collects wide text and hands it to SimpleOutputCallbacks::writeString in chunks of at most
// PUT_AREA characters. Chunks travel NUL-terminated, so NUL characters are dropped on every path
// instead of cutting a chunk short. The storage starts small and grows on demand up to the full
// put area. A failed writeString drops that chunk and is remembered (failed()).
template <typename Char, int Unused> class SimpleOutputCallbackStreamBuf : public std::basic_streambuf<Char> {
    static_assert(std::is_trivially_copyable_v<Char>, "the put area grows by realloc");

public:
    using Base = std::basic_streambuf<Char>;
    using int_type = typename Base::int_type;
    using traits_type = typename Base::traits_type;
    using off_type = typename Base::off_type;
    using pos_type = typename Base::pos_type;

    static constexpr std::size_t PUT_AREA = 0x7FFFFF; // 8,388,607 characters
    static constexpr std::size_t FIRST_CAPACITY = 1 << 16;

    SimpleOutputCallbackStreamBuf(mox::SimpleOutputCallbacks* callbacks, std::uint64_t handle)
        : callbacks(callbacks), handle(handle) {
        allocate(FIRST_CAPACITY);
    }
    ~SimpleOutputCallbackStreamBuf() override {
        try {
            flushBuffer();
        } catch (...) {
        }
    }
    SimpleOutputCallbackStreamBuf(const SimpleOutputCallbackStreamBuf&) = delete;
    SimpleOutputCallbackStreamBuf& operator=(const SimpleOutputCallbackStreamBuf&) = delete;

    // Whether any chunk failed to reach the callbacks.
    bool failed() const { return writeFailed; }

    // ASCII bytes widened straight into the put area, in the same chunks as xsputn makes of the
    // same characters; NUL bytes are dropped. The count taken: less than n when a chunk failed.
    std::size_t putAscii(const char* s, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            if (s[done] == '\0') {
                ++done;
                continue;
            }
            if (this->pptr() == this->epptr() &&
                traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()))
                return done;
            const std::size_t room = static_cast<std::size_t>(this->epptr() - this->pptr());
            const std::size_t limit = std::min(n - done, room);
            const void* nul = std::memchr(s + done, '\0', limit);
            const std::size_t run =
                nul == nullptr ? limit : static_cast<std::size_t>(static_cast<const char*>(nul) - (s + done));
            widen(reinterpret_cast<const unsigned char*>(s + done), run, this->pptr());
            this->pbump(static_cast<int>(run));
            done += run;
        }
        return done;
    }

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof()) && traits_type::to_char_type(c) == Char()) {
            return c;
        }
        if (!grow() && !flushBuffer())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *this->pptr() = traits_type::to_char_type(c);
            this->pbump(1);
        }
        return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c) : c;
    }

    std::streamsize xsputn(const Char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            if (s[done] == Char()) { // dropped, counted as written
                ++done;
                continue;
            }
            if (this->pptr() == this->epptr() &&
                traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()))
                return done;
            // The run up to the next NUL or the end of the free room.
            const std::streamsize room = this->epptr() - this->pptr();
            const std::streamsize limit = std::min<std::streamsize>(n - done, room);
            // The search for a NUL is the library's (wmemchr, vectorised): a loop per character was a
            // tenth of the OBJ writer's time.
            const Char* nul = traits_type::find(s + done, static_cast<std::size_t>(limit), Char());
            const std::streamsize run = nul == nullptr ? limit : nul - (s + done);
            traits_type::copy(this->pptr(), s + done, static_cast<std::size_t>(run));
            this->pbump(static_cast<int>(run));
            done += run;
        }
        return done;
    }

    int sync() override { return flushBuffer() ? 0 : -1; }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        flushBuffer();
        mox::SimpleOutputCallbacks::SeekOrigin origin = mox::SimpleOutputCallbacks::SO_BEGIN;
        if (direction == std::ios_base::beg)
            origin = mox::SimpleOutputCallbacks::SO_BEGIN;
        else if (direction == std::ios_base::cur)
            origin = mox::SimpleOutputCallbacks::SO_CURRENT;
        else if (direction == std::ios_base::end)
            origin = mox::SimpleOutputCallbacks::SO_END;
        else
            throw std::runtime_error("illegal seek direction");
        callbacks->seek(handle, static_cast<std::int64_t>(offset), origin);
        return pos_type(static_cast<off_type>(callbacks->tell(handle, nullptr)));
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        flushBuffer();
        callbacks->seek(handle, static_cast<std::int64_t>(off_type(position)), mox::SimpleOutputCallbacks::SO_BEGIN);
        return pos_type(static_cast<off_type>(callbacks->tell(handle, nullptr)));
    }

private:
    // In runs of a fixed length, which the compiler turns into vector code.
    static void widen(const unsigned char* __restrict from, std::size_t count, Char* __restrict to) {
        constexpr std::size_t RUN = 32;
        std::size_t i = 0;
        for (; i + RUN <= count; i += RUN)
            for (std::size_t k = 0; k < RUN; ++k)
                to[i + k] = static_cast<Char>(from[i + k]);
        for (; i < count; ++i)
            to[i] = static_cast<Char>(from[i]);
    }

    // By realloc, which moves a large area's pages rather than copying what is pending.
    void allocate(std::size_t putArea) {
        const std::size_t pending = buffer ? static_cast<std::size_t>(this->pptr() - this->pbase()) : 0;
        // Room for the terminating NUL.
        void* grown = std::realloc(buffer.get(), (putArea + 1) * sizeof(Char));
        if (grown == nullptr)
            throw std::bad_alloc();
        (void)buffer.release();
        buffer.reset(static_cast<Char*>(grown));
        capacity = putArea;
        this->setp(buffer.get(), buffer.get() + capacity);
        this->pbump(static_cast<int>(pending));
    }

    // More room while the put area is below its full size.
    bool grow() {
        if (capacity >= PUT_AREA)
            return false;
        allocate(std::min(PUT_AREA, capacity * 2));
        return true;
    }

    bool flushBuffer() {
        // Characters put one by one (sputc) reach the put area without passing here first. The
        // library's search (wmemchr) finds the first one, if any, far faster than remove would.
        Char* end = this->pptr();
        const Char* nul = traits_type::find(this->pbase(), static_cast<std::size_t>(end - this->pbase()), Char());
        if (nul != nullptr)
            end = std::remove(this->pbase() + (nul - this->pbase()), end, Char());
        const std::size_t pending = static_cast<std::size_t>(end - this->pbase());
        if (pending == 0) {
            this->setp(buffer.get(), buffer.get() + capacity);
            return true;
        }
        *end = Char();
        const mox::Status status = callbacks->writeString(handle, buffer.get());
        this->setp(buffer.get(), buffer.get() + capacity);
        if (status != mox::STATUS_OK) {
            writeFailed = true;
            return false;
        }
        return true;
    }

    struct Free {
        void operator()(Char* area) const { std::free(area); }
    };

    mox::SimpleOutputCallbacks* callbacks;
    std::uint64_t handle;
    std::unique_ptr<Char, Free> buffer;
    std::size_t capacity = 0;
    bool writeFailed = false;
};

// A wide output stream into an open entity of the host's output callbacks, in the classic
// locale so numbers never take a host locale's separators.
template <typename Char, int Unused> class SimpleOutputCallbackOStream : public std::basic_ostream<Char> {
public:
    SimpleOutputCallbackOStream(mox::SimpleOutputCallbacks* callbacks, std::uint64_t handle)
        : std::basic_ostream<Char>(nullptr), buffer(callbacks, handle) {
        this->init(&buffer);
        this->imbue(std::locale::classic());
    }
    ~SimpleOutputCallbackOStream() override = default;

    // Whether every character so far reached the callbacks.
    bool delivered() const { return !this->bad() && !buffer.failed(); }

    // ASCII text as write() would take its widened characters, without widening it first.
    SimpleOutputCallbackOStream& writeAscii(const char* s, std::size_t n) {
        if (this->good() && buffer.putAscii(s, n) != n)
            this->setstate(std::ios_base::badbit);
        return *this;
    }

private:
    SimpleOutputCallbackStreamBuf<Char, Unused> buffer;
};

using OutputCallbackStream = SimpleOutputCallbackOStream<wchar_t, 1>;

} // namespace common
