#pragma once

#include "mox/API.h"
#include "mox/Object.h"

#include <memory>
#include <string>

namespace moxx::MOXUtils {

// The object's whole XML text. Throws std::invalid_argument for a null object.
MOX_CORE_API std::string objectToXML(const mox::Object* object);

// Deleter of public objects: releases them with destroy(), inside the library that made them.
struct ObjectDestroyer {
    void operator()(const mox::Object* object) const {
        if (object != nullptr)
            object->destroy();
    }
};

// Shared owner of a public object (an attribute map, a builder, a resolve map, ...): the last
// holder to go destroys the object, exactly once.
template <typename T> class ObjectPtr {
public:
    ObjectPtr() = default;
    // Takes ownership of object (null is allowed).
    explicit ObjectPtr(T* object) : object(object, ObjectDestroyer()) {}
    ObjectPtr(const ObjectPtr&) = default;
    ObjectPtr(ObjectPtr&&) noexcept = default;
    ObjectPtr& operator=(const ObjectPtr&) = default;
    ObjectPtr& operator=(ObjectPtr&&) noexcept = default;
    virtual ~ObjectPtr() = default;

    T* get() const { return object.get(); }
    T* operator->() const { return object.get(); }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

private:
    std::shared_ptr<T> object;
};

} // namespace moxx::MOXUtils
