#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// Owned strings plus a parallel array of pointers to their terminated texts, so the texts can be
// handed out as a plain pointer array with a count. Both vectors reserve the final count up
// front: adding a string never moves the earlier ones, so the pointers stay valid.
template <typename Char> class PODStringVector {
public:
    using String = std::basic_string<Char>;

    PODStringVector() = default;
    explicit PODStringVector(std::size_t count) {
        strings.reserve(count);
        pointers.reserve(count);
    }
    // Copies the strings and points the new array at the copies.
    PODStringVector(const PODStringVector& other) : PODStringVector(other.size()) {
        for (const String& s : other.strings)
            push_back(s);
    }
    PODStringVector& operator=(const PODStringVector&) = delete;

    // The list becomes exactly this one string.
    void assign(const String& s) {
        PODStringVector one(1);
        one.push_back(s);
        strings.swap(one.strings);
        pointers.swap(one.pointers);
    }
    virtual ~PODStringVector() = default;

    // Throws std::length_error past the reserved count, where the vector would move its strings
    // (short strings live inside the vector) and leave the pointers dangling.
    void push_back(const String& s) {
        if (strings.size() == strings.capacity())
            throw std::length_error("PODStringVector is full");
        strings.push_back(s);
        pointers.push_back(strings.back().c_str());
    }

    // The first pointer, or null when empty.
    const Char* const* data() const { return pointers.empty() ? nullptr : pointers.data(); }
    std::size_t size() const { return pointers.size(); }
    const std::vector<String>& getStrings() const { return strings; }

private:
    std::vector<String> strings;
    std::vector<const Char*> pointers;
};
