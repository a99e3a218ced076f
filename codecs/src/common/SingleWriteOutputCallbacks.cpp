/*
 * Implements the single in-memory slot: open and close only switch a flag, while write and release
 * change the kept bytes.
 */
#include "common/SingleWriteOutputCallbacks.h"

#include <cstring>

std::uint64_t SingleWriteOutputCallbacks::open(const wchar_t*, mox::ContentType, const wchar_t*, StringEncoding,
                                               OpenMode, mox::Status* status) {
    if (status != nullptr)
        *status = isOpen ? mox::STATUS_COULD_NOT_OPEN_FILE : mox::STATUS_OK;
    isOpen = true;
    return 0;
}

mox::Status SingleWriteOutputCallbacks::write(std::uint64_t, const std::uint8_t* bytes, std::size_t size) {
    // The copy is complete before the old bytes go, so a failed allocation leaves them and their
    // size intact.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
    // An empty write may come with a null pointer, which memcpy must not get.
    if (size > 0)
        std::memcpy(copy.get(), bytes, size);
    kept = std::move(copy);
    keptSize = size;
    return mox::STATUS_OK;
}

std::uint64_t SingleWriteOutputCallbacks::tell(std::uint64_t, mox::Status* status) {
    if (status != nullptr)
        *status = mox::STATUS_FILE_TELL_FAILED;
    return 0;
}

mox::Status SingleWriteOutputCallbacks::close(std::uint64_t, const std::size_t*, std::size_t) {
    if (!isOpen)
        return mox::STATUS_COULD_NOT_CLOSE_FILE;
    isOpen = false;
    return mox::STATUS_OK;
}

std::uint8_t* SingleWriteOutputCallbacks::release() {
    // The size is cleared along with the pointer, so that size() never describes bytes given away.
    keptSize = 0;
    return kept.release();
}
