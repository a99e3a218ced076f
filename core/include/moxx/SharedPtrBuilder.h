#pragma once

#include <memory>
#include <string>

namespace moxx {

// Builder interface of the immutable extension objects that travel as shared pointers (meshes,
// materials, shaders, geometries). `createShared` leaves the builder's content in place;
// `createSharedAndReset` hands it over and returns the builder to its starting state. The
// optional text receives messages about repairs made while building.
template <typename T> class SharedPtrBuilder {
public:
    SharedPtrBuilder() = default;

    virtual std::shared_ptr<T> createShared(std::wstring* warnings = nullptr) const = 0;
    virtual std::shared_ptr<T> createSharedAndReset(std::wstring* warnings = nullptr) = 0;

protected:
    // Builders are never destroyed through this interface.
    ~SharedPtrBuilder() = default;
    SharedPtrBuilder(const SharedPtrBuilder&) = default;
    SharedPtrBuilder& operator=(const SharedPtrBuilder&) = default;
};

} // namespace moxx
