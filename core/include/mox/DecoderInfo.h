#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <cstddef>

namespace mox {

// Describes a decoder: identifier, texts, merit, content type, icons, the file extensions it
// reads and whether its format can carry embedded resources. Getters report through an
// optional status.
class MOX_CORE_API DecoderInfo : public Object {
public:
    // 30 when empty.
    virtual const wchar_t* getID(Status* status = nullptr) const = 0;
    virtual const wchar_t* getName(Status* status = nullptr) const = 0;
    virtual const wchar_t* getDescription(Status* status = nullptr) const = 0;
    virtual double getMerit(Status* status = nullptr) const = 0;
    virtual ContentType getType(Status* status = nullptr) const = 0;
    // count is required (30 and null without it); no icons give count 0 and null.
    virtual const char* const* getIcons(std::size_t* count, Status* status = nullptr) const = 0;
    // Every extension followed by ";"; 30 when empty.
    virtual const wchar_t* getExtensions(Status* status = nullptr) const = 0;
    virtual bool canHandleEmbeddedResources(Status* status = nullptr) const = 0;

    DecoderInfo& operator=(const DecoderInfo&) { return *this; }

protected:
    DecoderInfo() = default;
    DecoderInfo(const DecoderInfo&) = default;
    ~DecoderInfo() override = default;
};

} // namespace mox
