#pragma once

#include "mox/API.h"
#include "mox/Status.h"

#include <cstddef>

namespace mox {

// Root of every object the public API hands out. Objects write themselves as XML and are
// released with destroy(), inside the library that made them.
class MOX_CORE_API Object {
public:
    // Writes the object's XML fragment into buffer by the string out-parameter protocol:
    // at most *capacity characters (always null-terminated inside it), *capacity becomes the
    // size the whole text needs, *status 26 when cut, else 0.
    virtual char* toXML(char* buffer, std::size_t* capacity, Status* status = nullptr) const = 0;

    // The object's XML behind an XML declaration, by the same protocol.
    char* toXMLDocument(char* buffer, std::size_t* capacity, Status* status = nullptr) const;

    void destroy() const;

    Object& operator=(const Object&) { return *this; }

protected:
    Object() = default;
    Object(const Object&) = default;
    virtual ~Object() = default;
};

} // namespace mox
