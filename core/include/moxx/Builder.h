#pragma once

#include <string>

namespace moxx {

// A builder of public objects: create hands out a new object and keeps the builder's state,
// createAndReset hands it out and starts over. Warnings, when asked for, are appended.
template <typename T> class Builder {
public:
    virtual T* create(std::wstring* warnings = nullptr) const = 0;
    virtual T* createAndReset(std::wstring* warnings = nullptr) = 0;

protected:
    Builder() = default;
    Builder(const Builder&) = default;
    Builder& operator=(const Builder&) = default;
    ~Builder() = default;
};

} // namespace moxx
