#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace util {

// A vector of trivially copyable values that keeps its first N in itself. Small lists made and
// freed by the million are the point: a shape's rule arguments (most hold a few operands) and a
// polygon's corner lists (nearly every polygon is a triangle or a quadrilateral) were each a heap
// block of their own, which a derivation's workers allocate and free across threads. Longer lists
// live on the heap as a vector's do. The interface is the part of std::vector's that its users
// need; iterators are pointers. Unlike a vector's, the values of a short list move with the list,
// so a move invalidates pointers into it.
//
// VectorLike lists stand in for vectors: they are as small as one (past N the heap block's address
// takes the values' room, so every read tests which holds them), and capacity() grows exactly as a
// vector's does (libstdc++'s policy), whether the values are held in place or not: the encoders'
// memory weights count reserved entries, and where a budget cuts files depends on them. Other lists
// keep the values' address beside them, read without a test, and their room starts at N: the rule
// machine's operand stacks, read and written at every instruction.
template <typename T, std::size_t N, bool VectorLike> class InlineVectorPlace;

template <typename T, std::size_t N> class InlineVectorPlace<T, N, true> {
protected:
    InlineVectorPlace() noexcept : heap_(nullptr) {}
    InlineVectorPlace(const InlineVectorPlace&) = delete;
    InlineVectorPlace& operator=(const InlineVectorPlace&) = delete;
    T* place(bool onHeap) noexcept { return onHeap ? heap_ : local_; }
    const T* place(bool onHeap) const noexcept { return onHeap ? heap_ : local_; }
    T* heapBlock() const noexcept { return heap_; }
    void useHeap(T* block) noexcept { heap_ = block; }
    void useInPlace() noexcept {}

    union {
        T* heap_;
        T local_[N];
    };
};

template <typename T, std::size_t N> class InlineVectorPlace<T, N, false> {
protected:
    InlineVectorPlace() noexcept : data_(local_) {}
    InlineVectorPlace(const InlineVectorPlace&) = delete;
    InlineVectorPlace& operator=(const InlineVectorPlace&) = delete;
    T* place(bool) noexcept { return data_; }
    const T* place(bool) const noexcept { return data_; }
    T* heapBlock() const noexcept { return data_; }
    void useHeap(T* block) noexcept { data_ = block; }
    void useInPlace() noexcept { data_ = local_; }

    T* data_;
    T local_[N]; // uninitialised until used
};

template <typename T, std::size_t N, bool VectorLike = false>
class InlineVector : private InlineVectorPlace<T, N, VectorLike> {
    static_assert(std::is_trivially_copyable_v<T> && N > 0);

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    static constexpr std::size_t INLINE_CAPACITY = N;
    // The room of a new or emptied list.
    static constexpr std::uint32_t EMPTY_ROOM = VectorLike ? 0 : static_cast<std::uint32_t>(N);

    InlineVector() noexcept {}
    explicit InlineVector(size_type n) : InlineVector() { resize(n); }
    InlineVector(size_type n, value_type value) : InlineVector() { assign(n, value); }
    template <std::input_iterator It> InlineVector(It first, It last) : InlineVector() { assign(first, last); }
    InlineVector(std::initializer_list<value_type> values) : InlineVector() {
        assign(values.begin(), values.end());
    }
    explicit InlineVector(std::span<const value_type> values) : InlineVector() {
        assign(values.begin(), values.end());
    }
    InlineVector(const InlineVector& other) : InlineVector() { assign(other.begin(), other.end()); }
    InlineVector(InlineVector&& other) noexcept : InlineVector() { take(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    InlineVector& operator=(std::initializer_list<value_type> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    ~InlineVector() { release(); }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_type capacity() const noexcept { return capacity_; }
    static constexpr size_type max_size() noexcept { return std::numeric_limits<std::uint32_t>::max(); }

    value_type* data() noexcept { return this->place(onHeap()); }
    const value_type* data() const noexcept { return this->place(onHeap()); }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size_; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size_; }
    const_iterator cbegin() const noexcept { return data(); }
    const_iterator cend() const noexcept { return data() + size_; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    reference operator[](size_type i) noexcept { return data()[i]; }
    const_reference operator[](size_type i) const noexcept { return data()[i]; }
    reference at(size_type i) {
        if (i >= size_)
            throw std::out_of_range("InlineVector::at");
        return data()[i];
    }
    const_reference at(size_type i) const {
        if (i >= size_)
            throw std::out_of_range("InlineVector::at");
        return data()[i];
    }
    reference front() noexcept { return data()[0]; }
    const_reference front() const noexcept { return data()[0]; }
    reference back() noexcept { return data()[size_ - 1]; }
    const_reference back() const noexcept { return data()[size_ - 1]; }

    void push_back(value_type value) {
        if (size_ == capacity_) [[unlikely]]
            setCapacity(grownCapacity(1));
        data()[size_++] = value;
    }
    reference emplace_back(value_type value) {
        push_back(value);
        return back();
    }
    void pop_back() noexcept { --size_; }
    void clear() noexcept { size_ = 0; }
    void reserve(size_type n) {
        if (n > capacity_)
            setCapacity(n);
    }
    void shrink_to_fit() {
        if (size_ < capacity_)
            setCapacity(size_);
    }
    void resize(size_type n) { resize(n, 0); }
    void resize(size_type n, value_type value) {
        if (n > size_) {
            if (n > capacity_)
                setCapacity(grownCapacity(n - size_));
            std::fill(data() + size_, data() + n, value);
        }
        size_ = static_cast<std::uint32_t>(n);
    }
    void assign(size_type n, value_type value) {
        clear();
        if (n > capacity_)
            setCapacity(n);
        resize(n, value);
    }
    template <std::input_iterator It> void assign(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            const auto n = static_cast<size_type>(std::distance(first, last));
            if (n > capacity_) {
                clear();
                setCapacity(n);
            }
            std::copy(first, last, data());
            size_ = static_cast<std::uint32_t>(n);
        } else {
            clear();
            for (; first != last; ++first)
                push_back(*first);
        }
    }
    void assign(std::initializer_list<value_type> values) { assign(values.begin(), values.end()); }

    iterator insert(const_iterator position, value_type value) { return insert(position, size_type(1), value); }
    iterator insert(const_iterator position, size_type n, value_type value) {
        const size_type at = openGap(static_cast<size_type>(position - data()), n);
        std::fill(data() + at, data() + at + n, value);
        return data() + at;
    }
    template <std::forward_iterator It> iterator insert(const_iterator position, It first, It last) {
        const auto n = static_cast<size_type>(std::distance(first, last));
        const auto at = static_cast<size_type>(position - data());
        // The source may lie in this list: copied out before the gap moves it.
        if (n > 0 && contains(first)) [[unlikely]]
            return insertCopy(at, InlineVector(first, last));
        openGap(at, n);
        std::copy(first, last, data() + at);
        return data() + at;
    }
    iterator insert(const_iterator position, std::initializer_list<value_type> values) {
        return insert(position, values.begin(), values.end());
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto at = static_cast<size_type>(first - data());
        const auto n = static_cast<size_type>(last - first);
        std::copy(data() + at + n, data() + size_, data() + at);
        size_ = static_cast<std::uint32_t>(size_ - n);
        return data() + at;
    }

    // For interfaces that take vectors.
    std::vector<value_type> toVector() const { return std::vector<value_type>(begin(), end()); }
    operator std::vector<value_type>() const { return toVector(); }

    void swap(InlineVector& other) noexcept {
        InlineVector held(std::move(other));
        other = std::move(*this);
        *this = std::move(held);
    }
    friend void swap(InlineVector& a, InlineVector& b) noexcept { a.swap(b); }

    friend bool operator==(const InlineVector& a, const InlineVector& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const InlineVector& a, const std::vector<value_type>& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend auto operator<=>(const InlineVector& a, const InlineVector& b) noexcept {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool onHeap() const noexcept { return capacity_ > INLINE_CAPACITY; }
    template <typename It> bool contains(It it) const noexcept {
        if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<It>>, value_type> && std::is_pointer_v<It>) {
            const value_type* p = it;
            return std::less_equal<>()(static_cast<const value_type*>(data()), p) &&
                   std::less<>()(p, static_cast<const value_type*>(data() + size_));
        } else {
            return false;
        }
    }
    // The room a vector takes to add n entries: its size plus the larger of its size and n.
    size_type grownCapacity(size_type n) const {
        if (n > max_size() - size_)
            throw std::length_error("InlineVector: more than 2^32 - 1 entries");
        return std::min<size_type>(max_size(), size_type(size_) + std::max<size_type>(size_, n));
    }
    // Room for n >= size() entries; on the heap only beyond the entries held in place. Out of
    // line, so that the pushes and inserts that call it inline into the rule machine's loop.
    [[gnu::noinline]] void setCapacity(size_type n) {
        if (n > max_size())
            throw std::length_error("InlineVector: more than 2^32 - 1 entries");
        if (n <= INLINE_CAPACITY) {
            if (onHeap()) {
                // With VectorLike the values in place take the address's room.
                value_type* held = this->heapBlock();
                std::copy(held, held + size_, this->local_);
                std::allocator<value_type>().deallocate(held, capacity_);
                this->useInPlace();
            }
        } else {
            value_type* fresh = std::allocator<value_type>().allocate(n);
            std::copy(data(), data() + size_, fresh);
            if (onHeap())
                std::allocator<value_type>().deallocate(this->heapBlock(), capacity_);
            this->useHeap(fresh);
        }
        capacity_ = static_cast<std::uint32_t>(n <= INLINE_CAPACITY ? std::max<size_type>(n, EMPTY_ROOM) : n);
    }
    // Apart from insert, so that insert stays small enough to inline.
    [[gnu::noinline]] iterator insertCopy(size_type at, const InlineVector& copy) {
        openGap(at, copy.size());
        std::copy(copy.begin(), copy.end(), data() + at);
        return data() + at;
    }
    // Moves the entries from at on by n places; returns at.
    size_type openGap(size_type at, size_type n) {
        if (size_ + n > capacity_)
            setCapacity(grownCapacity(n));
        std::copy_backward(data() + at, data() + size_, data() + size_ + n);
        size_ = static_cast<std::uint32_t>(size_ + n);
        return at;
    }
    void release() noexcept {
        if (onHeap())
            std::allocator<value_type>().deallocate(this->heapBlock(), capacity_);
        this->useInPlace();
        size_ = 0;
        capacity_ = EMPTY_ROOM;
    }
    // Takes other's entries and room, leaving it as a new list; this holds nothing on the heap.
    void take(InlineVector& other) noexcept {
        if (other.onHeap()) {
            this->useHeap(other.heapBlock());
            other.useInPlace();
        } else {
            std::copy(other.local_, other.local_ + other.size_, this->local_);
        }
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = EMPTY_ROOM;
    }

    std::uint32_t size_ = 0;
    // The room (a vector's with VectorLike); on the heap when above INLINE_CAPACITY.
    std::uint32_t capacity_ = EMPTY_ROOM;
};

} // namespace util
