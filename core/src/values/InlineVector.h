/*
 * Holds up to N elements inside the object and moves them to one heap block when more are needed.
 * data_ points at whichever storage is current, so element access has no branch, and comparing it
 * with inline_ tells whether there is a block to free. All growth goes through reallocate, and all
 * freeing through release. Elements are moved as raw bytes and no destructors run. Growing or
 * moving the vector invalidates pointers and iterators into it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

// A vector of trivially copyable values that keeps its first N elements in place. Every shape's
// rule arguments are an operand stack, and most hold a few operands: keeping them in the shape
// spares the allocator two or three blocks per shape, which the workers of a derivation otherwise
// allocate and free across threads.
template <typename T, std::size_t N> class InlineVector {
    // Elements are relocated with memcpy and dropped without a destructor call, which only
    // trivially copyable types allow. N must be positive because a zero-length array is not valid.
    static_assert(std::is_trivially_copyable_v<T> && N > 0);

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() noexcept {} // the inline slots stay uninitialised until used
    InlineVector(const InlineVector& other) { assign(other.begin(), other.end()); }
    // The member initialisers have already pointed data_ at the inline slots, so there is no block
    // to release before taking over.
    InlineVector(InlineVector&& other) noexcept { takeFrom(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        // Without this test a self-move would free the block and then take it over again.
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }
    ~InlineVector() { release(); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& at(std::size_t i) {
        if (i >= size_)
            throw std::out_of_range("InlineVector::at");
        return data_[i];
    }
    const T& at(std::size_t i) const { return const_cast<InlineVector*>(this)->at(i); }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void push_back(const T& value) {
        if (size_ == capacity_) {
            const T copy = value; // value may be an element of this vector
            grow(size_ + 1);
            data_[size_++] = copy;
            return;
        }
        data_[size_++] = value;
    }
    // The vector must not be empty: size_ is unsigned and would wrap around.
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void reserve(std::size_t n) {
        if (n > capacity_)
            reallocate(n);
    }
    // New elements are value-initialised, as a standard vector's.
    void resize(std::size_t n) {
        // Shrinking only lowers the size; the capacity and any heap block stay. Growing allocates
        // exactly n elements, not the doubled capacity that push_back uses.
        if (n > size_) {
            reserve(n);
            std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
        }
        size_ = static_cast<std::uint32_t>(n);
    }
    // The range must not lie in this vector.
    template <typename It> void assign(It first, It last) {
        const std::size_t n = static_cast<std::size_t>(last - first);
        // With the size at 0, a reallocation copies none of the old elements, which are about to
        // be overwritten.
        size_ = 0;
        reserve(n);
        for (std::size_t i = 0; i < n; ++i, ++first)
            data_[i] = *first;
        size_ = static_cast<std::uint32_t>(n);
    }
    // The range must not lie in this vector.
    template <typename It> T* insert(const T* pos, It first, It last) {
        // The position is kept as an offset because grow may replace the storage pos points into.
        const std::size_t at = static_cast<std::size_t>(pos - data_);
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (size_ + n > capacity_)
            grow(size_ + n);
        // Source and destination can overlap, hence memmove. Inserting 2 elements at offset 1 of 4
        // shifts elements 1 to 3 up to 3 to 5, and the loop then fills 1 and 2.
        std::memmove(static_cast<void*>(data_ + at + n), data_ + at, (size_ - at) * sizeof(T));
        for (std::size_t i = 0; i < n; ++i, ++first)
            data_[at + i] = *first;
        size_ += static_cast<std::uint32_t>(n);
        return data_ + at;
    }

    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }
    friend bool operator==(const InlineVector& a, const InlineVector& b) { return equal(a, b.data_, b.size_); }
    friend bool operator==(const InlineVector& a, const std::vector<T>& b) { return equal(a, b.data(), b.size()); }

private:
    // Compares with the element's own ==, not byte by byte, so for doubles 0.0 equals -0.0 and a
    // NaN makes two vectors unequal.
    static bool equal(const InlineVector& a, const T* b, std::size_t n) {
        if (a.size_ != n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!(a.data_[i] == b[i]))
                return false;
        return true;
    }
    bool onHeap() const { return data_ != inline_; }
    // At least doubles, so repeated push_back stays cheap: a capacity of 4 becomes 8, then 16. A
    // larger request is met exactly, for example 20 from 4.
    void grow(std::size_t needed) {
        const std::size_t doubled = std::size_t{capacity_} * 2;
        reallocate(needed > doubled ? needed : doubled);
    }
    void reallocate(std::size_t n) {
        // Size and capacity are stored in 32 bits. This check and the allocation come before any
        // change, so a throw leaves the vector as it was.
        if (n > UINT32_MAX)
            throw std::length_error("InlineVector too long");
        T* fresh = static_cast<T*>(::operator new(n * sizeof(T)));
        // The elements must be copied before release, which may free the block they are in.
        std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(T));
        release();
        data_ = fresh;
        capacity_ = static_cast<std::uint32_t>(n);
    }
    // Leaves data_ pointing at the freed block, so every caller except the destructor must set it
    // again at once.
    void release() {
        if (onHeap())
            ::operator delete(data_);
    }
    // Leaves other empty; release() has run on this.
    void takeFrom(InlineVector& other) {
        size_ = other.size_;
        // A heap block simply changes owner, and other goes back to its inline slots so that it
        // cannot free the block. Inline elements have to be copied, since data_ must never point
        // into another object.
        if (other.onHeap()) {
            data_ = other.data_;
            capacity_ = other.capacity_;
            other.data_ = other.inline_;
            other.capacity_ = N;
        } else {
            data_ = inline_;
            capacity_ = N;
            std::memcpy(static_cast<void*>(inline_), other.inline_, size_ * sizeof(T));
        }
        other.size_ = 0;
    }

    T* data_ = inline_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = N;
    T inline_[N];
};
