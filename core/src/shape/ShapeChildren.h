#pragma once

#include "shape/ShapeSlabs.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

class Shape;

// The children of a shape, as a vector of pointers that holds its first child in place: a leaf's
// rule run leaves one child, the shape it ends with, and most parents of a tree are such runs, so
// a heap block per parent was one allocation (and one free) per leaf. Iterators are pointers;
// growth past one child moves the list to a block of its own, as a vector grows. That block is
// cut from the shape slabs of the thread that grows the list: it lives as long as the tree, and
// from the general allocator it was freed with the tree on another thread, under the lock of the
// heap it came from, into that thread's quick lists.
class ShapeChildren {
public:
    using value_type = Shape*;
    using size_type = std::size_t;
    using iterator = Shape**;
    using const_iterator = Shape* const*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    ShapeChildren() = default;
    ShapeChildren(std::initializer_list<Shape*> list) { assign(list.begin(), list.end()); }
    ShapeChildren(const ShapeChildren& other) { assign(other.begin(), other.end()); }
    ShapeChildren& operator=(const ShapeChildren& other) {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    ShapeChildren& operator=(std::initializer_list<Shape*> list) {
        assign(list.begin(), list.end());
        return *this;
    }
    ~ShapeChildren() { shapeslabs::release(heap); }

    Shape** data() { return heap != nullptr ? heap : &one; }
    Shape* const* data() const { return heap != nullptr ? heap : &one; }
    iterator begin() { return data(); }
    iterator end() { return data() + count; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + count; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    size_type size() const { return count; }
    bool empty() const { return count == 0; }
    size_type capacity() const { return room; }

    Shape*& operator[](size_type i) { return data()[i]; }
    Shape* operator[](size_type i) const { return data()[i]; }
    Shape*& at(size_type i) {
        checkIndex(i);
        return data()[i];
    }
    Shape* at(size_type i) const {
        checkIndex(i);
        return data()[i];
    }
    Shape*& front() { return data()[0]; }
    Shape* front() const { return data()[0]; }
    Shape*& back() { return data()[count - 1]; }
    Shape* back() const { return data()[count - 1]; }

    void reserve(size_type wanted) {
        if (wanted > room)
            moveTo(wanted);
    }
    void push_back(Shape* child) {
        if (count == room)
            moveTo(room > std::numeric_limits<std::uint32_t>::max() / 2 ? room + 1 : room * 2);
        data()[count++] = child;
    }
    void pop_back() { --count; }
    void clear() { count = 0; }
    iterator erase(const_iterator position) {
        Shape** first = data();
        const auto index = static_cast<size_type>(position - first);
        std::copy(first + index + 1, first + count, first + index);
        --count;
        return first + index;
    }
    void assign(size_type n, Shape* value) {
        clear();
        reserve(n);
        std::fill_n(data(), n, value);
        count = static_cast<std::uint32_t>(n);
    }
    template <typename It> void assign(It first, It last) {
        clear();
        reserve(static_cast<size_type>(std::distance(first, last)));
        count = static_cast<std::uint32_t>(std::copy(first, last, data()) - data());
    }

    friend bool operator==(const ShapeChildren& a, const std::vector<Shape*>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void checkIndex(size_type i) const {
        if (i >= count)
            throw std::out_of_range("ShapeChildren::at");
    }
    void moveTo(size_type wanted) {
        if (wanted > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("ShapeChildren: too many children");
        auto* block = static_cast<Shape**>(shapeslabs::allocate(wanted * sizeof(Shape*)));
        std::copy(begin(), end(), block);
        shapeslabs::release(heap);
        heap = block;
        room = static_cast<std::uint32_t>(wanted);
    }

    Shape* one = nullptr;
    Shape** heap = nullptr;
    std::uint32_t count = 0;
    std::uint32_t room = 1;
};
