#pragma once

#include <cstddef>
#include <cstdlib>
#include <utility>

namespace util {

// A block of bytes allocated with malloc by a C library, released with free. Empty (null, 0)
// when the producer failed.
class FreeingSizedData {
public:
    FreeingSizedData() = default;
    FreeingSizedData(unsigned char* bytes, std::size_t count) : data(bytes), size(count) {}
    virtual ~FreeingSizedData() { std::free(data); }
    FreeingSizedData(FreeingSizedData&& other) noexcept
        : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)) {}
    FreeingSizedData& operator=(FreeingSizedData&& other) noexcept {
        std::swap(data, other.data);
        std::swap(size, other.size);
        return *this;
    }
    FreeingSizedData(const FreeingSizedData&) = delete;
    FreeingSizedData& operator=(const FreeingSizedData&) = delete;

    const unsigned char* bytes() const { return data; }
    std::size_t count() const { return size; }
    bool empty() const { return data == nullptr || size == 0; }

private:
    unsigned char* data = nullptr;
    std::size_t size = 0;
};

} // namespace util
