#pragma once

#include "mox/API.h"
#include "moxx/Content.h"

namespace moxx {

// A content that compares by value: equal contents (materials, textures, shaders) are one key of
// an ordered set or map.
class MOX_CORE_API ComparableContent : public Content {
public:
    ComparableContent();
    ~ComparableContent() override;

    virtual bool operator==(const ComparableContent& other) const = 0;
    // The same answer as operator==.
    virtual bool isEqual(const ComparableContent& other) const = 0;
    virtual bool operator!=(const ComparableContent& other) const = 0;
    // A strict order over contents of one kind.
    virtual bool operator<(const ComparableContent& other) const = 0;

protected:
    ComparableContent(const ComparableContent&) = default;
    ComparableContent& operator=(const ComparableContent&) = default;
};

} // namespace moxx
